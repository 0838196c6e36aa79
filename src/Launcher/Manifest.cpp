/*
 * Parses the recorder's manifest XML and picks out the File entries of one component for one
 * platform. Parse keeps the raw bytes and drops the old document first, so after a failed Parse no
 * document is held and SelectFiles returns an empty list.
 */
#include "Manifest.h"

namespace Tesmar::Kavrilone {

namespace {

// Each attribute is read only when present; an absent Size stays 0 and the optional fields stay
// empty, which the module cache checks treat as missing.
ManifestFile ReadFile(const XElement& element)
{
    ManifestFile file;
    if (const XAttribute* name = element.Attribute(WideString(L"Name")))
        file.name = name->Value();
    if (const XAttribute* size = element.Attribute(WideString(L"Size")))
        file.size = size->IntValue();
    if (const XAttribute* entry = element.Attribute(WideString(L"Entry")))
        file.entry = entry->IntValue();
    if (const XAttribute* version = element.Attribute(WideString(L"Version")))
        file.version = version->Value();
    if (const XAttribute* signer = element.Attribute(WideString(L"Signer")))
        file.signer = signer->Value();
    if (const XAttribute* md5 = element.Attribute(WideString(L"MD5")))
        file.md5 = md5->Value();
    return file;
}

} // namespace

bool Manifest::Parse(const uint8_t* bytes, int32_t count)
{
    bytes_.Assign(bytes, count);
    document_.reset();
    ByteBuffer buffer;
    buffer.Reserve(count);
    buffer.Write(bytes, count);
    buffer.Seek(0, 0);
    auto document = std::make_unique<XDocument>();
    if (!document->LoadBuffer(buffer))
        return false;
    const XElement* root = document->Root();
    // The root must be named Manifest with an empty namespace.
    if (!root || !root->Name().Equals(XName(L"Manifest", WideString())))
        return false;
    document_ = std::move(document);
    return true;
}

std::vector<ManifestFile> Manifest::SelectFiles(const WideString& component, const WideString& platform) const
{
    std::vector<ManifestFile> files;
    const XElement* root = document_ ? document_->Root() : nullptr;
    if (!root)
        return files;
    // Candidates are the root's children named component, and their Platform must match exactly,
    // case included.
    for (const XElement* candidate : root->Elements(component)) {
        const XAttribute* candidatePlatform = candidate->Attribute(WideString(L"Platform"));
        if (!candidatePlatform || !candidatePlatform->Value().Equals(platform))
            continue;
        for (const XElement* file : candidate->Elements(WideString(L"File")))
            files.push_back(ReadFile(*file));
        break;
    }
    return files;
}

} // namespace Tesmar::Kavrilone
