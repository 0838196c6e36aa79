#pragma once
// An environment service for tests: the data folders inside a fresh
// temporary folder, texts that are their own IDs, no built-in files.

#include <windows.h>

#include "IEnv.h"
#include "TempFolder.h"

class TestEnv : public Tesmar::Kavrilone::IEnv {
public:
    TestEnv()
    {
        static const wchar_t* const kNames[] = {L"root", L"root\\module", L"root\\package", L"documents\\Record",
                                                L"documents\\Snapshot", L"root\\preference"};
        CreateDirectoryW(data_.File(L"root").Text(), nullptr);
        CreateDirectoryW(data_.File(L"documents").Text(), nullptr);
        for (int kind = 0; kind < 6; ++kind) {
            folders_[kind] = data_.File(kNames[kind]);
            CreateDirectoryW(folders_[kind].Text(), nullptr);
        }
    }

    bool IsSupported(int32_t kind) override { return kind >= 0 && kind <= 2; }
    WideString& GetFolder(WideString& out, int32_t kind) override
    {
        out = kind >= 0 && kind < 6 ? folders_[kind] : WideString();
        return out;
    }
    WideString& GetText(WideString& out, const WideString&, const WideString& id) override
    {
        out = id;
        return out;
    }
    ByteBlock& GetResource(ByteBlock& out, const WideString&) override
    {
        out.Clear();
        return out;
    }

    const WideString& Folder(int kind) const { return folders_[kind]; }
    const TempFolder& Data() const { return data_; }

private:
    TempFolder data_;
    WideString folders_[6];
};
