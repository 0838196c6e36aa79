#pragma once
// IEnv: the environment service as the launcher and the status screen see
// it: folders, texts, built-in files and supported kinds.

#include <cstdint>

#include "ByteBuffer.h"
#include "WideString.h"

namespace Tesmar::Kavrilone {

// Folder kinds of GetFolder.
enum EnvFolder : int32_t {
    FolderRoot = 0,
    FolderModule = 1,
    FolderPackage = 2,
    FolderRecord = 3,
    FolderSnapshot = 4,
    FolderPreference = 5,
};

class IEnv {
public:
    virtual ~IEnv() = default;

    // True for kinds 0, 1 and 2.
    virtual bool IsSupported(int32_t kind) = 0;
    // The folder of kind (EnvFolder); empty for any other kind.
    virtual WideString& GetFolder(WideString& out, int32_t kind) = 0;
    // The text of id in language; an empty language means the user's.
    // Safe to call from several threads at once.
    virtual WideString& GetText(WideString& out, const WideString& language, const WideString& id) = 0;
    // A copy of the built-in file name (resource type "FILE", any case);
    // empty when there is none.
    virtual ByteBlock& GetResource(ByteBlock& out, const WideString& name) = 0;
};

} // namespace Tesmar::Kavrilone
