#pragma once
// One owner per loaded DLL: FreeLibrary in the destructor (never from
// DllMain or a global destructor), typed export lookups.

#include <windows.h>

#include <utility>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(HMODULE module) : module_(module) {}
    ~DynamicLibrary() { Free(); }
    DynamicLibrary(DynamicLibrary&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept
    {
        if (this != &other) {
            Free();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Give a full path: the DLL's own folder then comes first when its
    // dependencies are looked for, and no folder on the search path can
    // supply the DLL itself.
    bool Load(const wchar_t* path)
    {
        Free();
        const bool full = path && path[0] && (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'));
        module_ = LoadLibraryExW(path, nullptr, full ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
        return module_ != nullptr;
    }

    // The export cast to the function type made from its declaration; null
    // when missing.
    template <class Function>
    Function Find(const char* name) const
    {
        if (!module_)
            return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE Get() const { return module_; }
    bool IsLoaded() const { return module_ != nullptr; }
    HMODULE Release() { return std::exchange(module_, nullptr); }
    void Free()
    {
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
    }

private:
    HMODULE module_ = nullptr;
};
