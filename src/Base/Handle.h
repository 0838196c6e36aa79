#pragma once
// Single-owner wrappers for kernel handles and C-library files. Not copyable;
// movable; closed by the destructor unless released first.

#include <windows.h>

#include <cstdio>
#include <utility>

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return handle_; }
    // Null and INVALID_HANDLE_VALUE both count as no handle.
    bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return IsValid(); }
    HANDLE Release() { return std::exchange(handle_, nullptr); }
    void Close()
    {
        if (IsValid())
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

class UniqueFile {
public:
    explicit UniqueFile(FILE* file) : file_(file) {}
    ~UniqueFile() { Close(); }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;

    FILE* Get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // True when the file was open and closed cleanly (buffers flushed).
    bool Close()
    {
        if (!file_)
            return false;
        const bool closed = fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }

private:
    FILE* file_;
};
