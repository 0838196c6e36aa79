#pragma once
// A COM IStream over a ByteBuffer, for MSXML's load/save and GDI+ picture
// decoding from memory. It neither owns the buffer nor counts references:
// the owner decides its lifetime, and AddRef/Release do nothing. The buffer
// must outlive the stream. One thread at a time.

#include <objidl.h>

#include "ByteBuffer.h"

namespace Tesmar {

class StructuredStorageStream : public IStream {
public:
    explicit StructuredStorageStream(ByteBuffer* buffer) : buffer_(buffer) {}
    virtual ~StructuredStorageStream() = default;
    StructuredStorageStream(const StructuredStorageStream&) = delete;
    StructuredStorageStream& operator=(const StructuredStorageStream&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // ISequentialStream. Read returns S_OK with a short count at the end.
    HRESULT STDMETHODCALLTYPE Read(void* destination, ULONG count, ULONG* readOut) override;
    HRESULT STDMETHODCALLTYPE Write(const void* source, ULONG count, ULONG* writtenOut) override;

    // IStream. Only the low 32 bits of a move are used; sizes and positions
    // are the buffer's 32-bit values widened with their sign.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* positionOut) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* statistics, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ByteBuffer* buffer_;
};

} // namespace Tesmar
