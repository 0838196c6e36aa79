#pragma once
// ComPtr: an owning COM interface pointer. Copies AddRef, destruction and
// Reset Release; moves transfer the reference without touching the count.

#include <unknwn.h>

#include <cstddef>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : pointer_(other.pointer_)
    {
        if (pointer_)
            pointer_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        return *this;
    }

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    void Reset()
    {
        if (pointer_)
            std::exchange(pointer_, nullptr)->Release();
    }

    // For out parameters of COM calls: releases what is held and gives the
    // slot to fill. The callee's reference is adopted.
    T** Receive()
    {
        Reset();
        return &pointer_;
    }

    // QueryInterface into another smart pointer; out is empty on failure.
    template <class U>
    HRESULT QueryTo(REFIID iid, ComPtr<U>& out) const
    {
        if (!pointer_) {
            out.Reset();
            return E_POINTER;
        }
        return pointer_->QueryInterface(iid, reinterpret_cast<void**>(out.Receive()));
    }

private:
    T* pointer_ = nullptr;
};
