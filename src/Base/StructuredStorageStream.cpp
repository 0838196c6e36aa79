/*
 * Implements IStream by forwarding to the borrowed ByteBuffer. Read, Write and Seek all move the
 * buffer's own position, so the stream and the buffer share one cursor. Only IUnknown,
 * ISequentialStream and IStream are handed out, all as the same pointer. Methods the buffer cannot
 * back return E_NOTIMPL from the header.
 */
#include "StructuredStorageStream.h"

#include <climits>
#include <cstring>

namespace Tesmar {

HRESULT StructuredStorageStream::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IStream derives from ISequentialStream, which derives from IUnknown, so one pointer serves
    // all three.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
        *object = static_cast<IStream*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT StructuredStorageStream::Read(void* destination, ULONG count, ULONG* readOut)
{
    // Counts above the buffer's 32-bit range cannot be satisfied anyway.
    const int32_t asked = count > INT_MAX ? INT_MAX : static_cast<int32_t>(count);
    const int32_t read = buffer_->Read(destination, asked);
    if (readOut)
        *readOut = static_cast<ULONG>(read);
    // S_OK even for a short or empty read; the count tells the caller where the end is.
    return S_OK;
}

HRESULT StructuredStorageStream::Write(const void* source, ULONG count, ULONG* writtenOut)
{
    // Counts above INT_MAX are refused whole rather than cut.
    if (count > INT_MAX)
        return STG_E_MEDIUMFULL;
    const int32_t written = buffer_->Write(source, static_cast<int32_t>(count));
    if (writtenOut)
        *writtenOut = static_cast<ULONG>(written);
    return S_OK;
}

HRESULT StructuredStorageStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* positionOut)
{
    // Other origins are ignored. A seek the buffer refuses (result -1) leaves the position
    // unchanged, and the call still returns S_OK with the current position. A move of -1 has
    // LowPart 0xFFFFFFFF, which becomes -1 again.
    if (origin == STREAM_SEEK_SET || origin == STREAM_SEEK_CUR || origin == STREAM_SEEK_END)
        buffer_->Seek(static_cast<int32_t>(move.LowPart), static_cast<int>(origin));
    if (positionOut)
        positionOut->QuadPart = static_cast<ULONGLONG>(static_cast<LONGLONG>(buffer_->Position()));
    return S_OK;
}

HRESULT StructuredStorageStream::Stat(STATSTG* statistics, DWORD)
{
    if (!statistics)
        return STG_E_INVALIDPOINTER;
    // Only the size is set; a null name leaves the caller nothing to free.
    memset(statistics, 0, sizeof(*statistics));
    statistics->cbSize.QuadPart = static_cast<ULONGLONG>(static_cast<LONGLONG>(buffer_->Length()));
    return S_OK;
}

} // namespace Tesmar
