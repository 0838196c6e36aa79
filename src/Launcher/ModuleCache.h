#pragma once
// The module cache: viewer modules kept in the module folder under
// Name + "." + Version + "-" + MD5, checked against the manifest before use
// and replaced whole (never half-written) when they fail the check.
//
// The manifest comes from the network: its Name, Version and MD5 build a
// file path and Name a request path, so they are accepted only when they
// cannot point anywhere else.

#include <cstdint>

#include "Manifest.h"
#include "WideString.h"

namespace Tesmar::Kavrilone {

// True for a name that stands for one file inside a folder: not empty, no
// path separator, drive or stream colon, wildcard or other character
// Windows refuses in file names, no control character, not only dots, no
// trailing dot or blank, and no reserved device name (CON, NUL, COM1, ...,
// also with an extension).
bool IsPlainFileName(const WideString& name);

// True for exactly 32 hexadecimal digits.
bool IsHexDigest(const WideString& text);

// The cache file name for a manifest entry: empty when Version or MD5 is
// absent, the entry's fields are unsafe (above), or the name does not fit.
WideString ModuleCacheName(const ManifestFile& file);

// The check of a cached or downloaded module: the MD5 digest of the bytes
// equals the entry's MD5 (any case) and, when Size > 0, the byte count
// equals Size.
bool PassesModuleCheck(const uint8_t* bytes, int32_t count, const ManifestFile& file);

// The same check on a file, read in pieces: a cached module is hashed on
// every attempt, so it is not first copied whole into memory. False when
// the file cannot be read.
bool PassesModuleCheck(const WideString& path, const ManifestFile& file);

} // namespace Tesmar::Kavrilone
