#pragma once
// The recorder's manifest: which files make up each component (the viewer
// module "Robot", this program "Kavrilone") for each platform.
//
//   <Manifest>
//     <Robot Platform="Win32"><File Name=".." Size=".." Entry="1" Version=".." MD5=".."/></Robot>
//     <Kavrilone Platform="Win32"><File Name=".." Version="1.4.0.2" .../></Kavrilone>
//   </Manifest>
//
// Names compare case-sensitively. Parsing needs a thread with COM.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ByteBuffer.h"
#include "WideString.h"
#include "XDocument.h"

namespace Tesmar::Kavrilone {

struct ManifestFile {
    WideString name;
    int32_t size = 0;
    std::optional<int32_t> entry;
    std::optional<WideString> version;
    std::optional<WideString> signer;
    std::optional<WideString> md5;
};

class Manifest {
public:
    // Keeps a copy of the bytes exactly as received and parses them. True
    // when they are XML with the root element Manifest.
    bool Parse(const uint8_t* bytes, int32_t count);
    // The File entries of the first child of the root named component whose
    // Platform equals platform; empty when there is none (only the first
    // match counts, even when it lists no file).
    std::vector<ManifestFile> SelectFiles(const WideString& component, const WideString& platform) const;

    const ByteBlock& Bytes() const { return bytes_; }
    const XDocument* Document() const { return document_.get(); }

private:
    ByteBlock bytes_;
    std::unique_ptr<XDocument> document_;
};

} // namespace Tesmar::Kavrilone
