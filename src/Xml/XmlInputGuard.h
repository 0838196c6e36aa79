#pragma once
// The check every document passes before it reaches the parser.
//
// MSXML 3.0 on Windows acts on document type declarations by default: it
// expands internal entities (an "entity expansion" document of a few hundred
// bytes grows to gigabytes) and fetches external entities and DTDs, which
// would let anyone on the LAN make the program read local files or reach
// other hosts. The loader sets ProhibitDTD, resolveExternals and
// validateOnParse against that, but the MSXML that Wine provides accepts
// those settings and ignores them, and MSXML 3.0 before its service packs
// lacks ProhibitDTD. None of the documents this program reads has a
// document type declaration, so any document that carries one is refused
// here, before parsing, whatever the parser would have done with it.

#include <cstdint>

namespace Tesmar {

// True when the document's prolog reaches the root element's start tag with
// nothing but an optional byte-order mark, the XML declaration, processing
// instructions, comments and white space before it. The prolog is read as
// UTF-16 (little- or big-endian, by byte-order mark or by its first
// character) or else as single bytes, which covers UTF-8 and every
// encoding that keeps ASCII in place; the root's start tag must open with
// a name character as those read it. False for a document type
// declaration, for any other content before the root, for an unterminated
// prolog construct and for bytes with no root at all.
bool HasPlainProlog(const uint8_t* bytes, int32_t count);

} // namespace Tesmar
