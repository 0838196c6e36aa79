#pragma once
// XDocument: the root of an XML tree, with its declaration, and the four
// ways in and out of text. Parsing and writing go through MSXML 3.0 on the
// calling thread, which must have initialised COM; every load and save makes
// its own parser document and drops it before returning, so documents on
// different threads share nothing.
//
// Every document this program parses may come from the network (a
// recorder's answers, the viewer module's messages, any WS-Discovery
// datagram on the LAN), so loading never acts on a document type
// declaration: see XmlInputGuard.h.

#include "ByteBuffer.h"
#include "WideString.h"
#include "XName.h"
#include "XNode.h"

namespace Tesmar {

class XDocument : public XContainer {
public:
    XDocument() : XContainer(NodeDocument) {}

    XDeclaration& Declaration() { return declaration_; }
    const XDeclaration& Declaration() const { return declaration_; }

    // Parses a whole file and adds its content to this (fresh) document.
    // False for an unreadable file or malformed or refused XML; the
    // document is then untouched.
    bool LoadFile(const WideString& path);
    // Parses the bytes from the buffer's position to its end (callers set
    // the position to 0 first). The parser decodes them as XML requires:
    // byte-order mark, else the declared encoding, else UTF-8.
    bool LoadBuffer(ByteBuffer& buffer);
    // Writes the document in the encoding its declaration names. The file
    // is replaced whole or not at all; false when nothing was written.
    bool SaveFile(const WideString& path) const;
    // Writes the document at the buffer's position; true when the parser
    // reported success.
    bool SaveBuffer(ByteBuffer& buffer) const;

private:
    XDeclaration declaration_;
};

} // namespace Tesmar
