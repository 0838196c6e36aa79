/*
 * ByteBuffer keeps a capacity, a length and a read/write position: writes extend the length, reads
 * stop at the length, and Seek stays within [0, length]. Unused capacity is zero-filled. ByteBlock
 * owns a fixed run of bytes followed by two zero bytes; moving it leaves the source empty.
 */
#include "ByteBuffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

uint8_t* AllocateZeroed(int64_t size)
{
    // Zero-filled so that any bytes past the length read as zero.
    uint8_t* block = new uint8_t[static_cast<size_t>(size)];
    memset(block, 0, static_cast<size_t>(size));
    return block;
}

} // namespace

ByteBuffer::~ByteBuffer()
{
    delete[] data_;
}

void ByteBuffer::Reserve(int32_t size)
{
    if (size < 0)
        size = 0;
    // Reserve discards all contents: the capacity becomes exactly size, and the length and
    // position become 0.
    uint8_t* block = size > 0 ? AllocateZeroed(size) : nullptr;
    delete[] data_;
    data_ = block;
    capacity_ = size;
    length_ = 0;
    position_ = 0;
}

void ByteBuffer::Reset()
{
    // Reset keeps the allocation but zeroes it all.
    if (data_)
        memset(data_, 0, capacity_);
    length_ = 0;
    position_ = 0;
}

void ByteBuffer::Grow(int64_t needed)
{
    // Capacity grows by the shortfall rounded up to whole kibibytes.
    const int64_t shortfall = needed - capacity_;
    // With capacity 1024 and 1500 bytes needed, the shortfall is 476, which rounds up to 1024,
    // giving a new capacity of 2048.
    const int64_t newCapacity = capacity_ + (shortfall + 1023) / 1024 * 1024;
    if (newCapacity > std::numeric_limits<int32_t>::max())
        throw std::bad_alloc();
    uint8_t* block = AllocateZeroed(newCapacity);
    // Only the used length is copied; the rest of the new block stays zero.
    if (data_)
        memcpy(block, data_, length_);
    delete[] data_;
    data_ = block;
    capacity_ = static_cast<int32_t>(newCapacity);
}

void ByteBuffer::EnsureCapacity(int32_t capacity)
{
    if (capacity <= capacity_)
        return;
    // Unlike Grow, this takes exactly the requested capacity without rounding, and it never
    // shrinks.
    uint8_t* block = AllocateZeroed(capacity);
    if (data_)
        memcpy(block, data_, length_);
    delete[] data_;
    data_ = block;
    capacity_ = capacity;
}

int32_t ByteBuffer::Write(const void* source, int32_t count)
{
    if (count <= 0)
        return 0;
    // The end is computed in 64 bits so that position plus count cannot overflow int32 before the
    // check.
    const int64_t end = static_cast<int64_t>(position_) + count;
    if (end > capacity_)
        Grow(end);
    memcpy(data_ + position_, source, count);
    position_ = static_cast<int32_t>(end);
    // Writing in the middle overwrites bytes in place; the length grows only when the write passes
    // the old end.
    if (position_ > length_)
        length_ = position_;
    return count;
}

int32_t ByteBuffer::Read(void* destination, int32_t count)
{
    if (count <= 0)
        return 0;
    // Reads at most the bytes between the position and the length; for example, asking for 10 with
    // 4 left returns 4.
    int32_t available = length_ - position_;
    int32_t copied = count < available ? count : available;
    if (copied > 0) {
        memcpy(destination, data_ + position_, copied);
        position_ += copied;
    }
    return copied;
}

int32_t ByteBuffer::Seek(int32_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(position_) + offset; break;
    case 2: target = static_cast<int64_t>(length_) + offset; break;
    // An unknown origin seeks to the start.
    default: target = 0; break;
    }
    // A target outside [0, length] returns -1 and leaves the position unchanged.
    if (target < 0 || target > length_)
        return -1;
    position_ = static_cast<int32_t>(target);
    return position_;
}

void ByteBuffer::Resize(int32_t length)
{
    if (length < 0 || length == length_)
        return;
    if (length < length_) {
        length_ = length;
        position_ = length;
        // Shrinking writes a zero at the new end and moves the position there; the capacity is
        // kept.
        data_[length] = 0;
        return;
    }
    const int64_t end = length;
    if (end > capacity_)
        Grow(end);
    // Growing zero-fills the new bytes and leaves the position at the new end.
    memset(data_ + length_, 0, length - length_);
    length_ = length;
    position_ = length;
}

ByteBlock::~ByteBlock()
{
    delete[] bytes_;
}

ByteBlock::ByteBlock(ByteBlock&& other) noexcept : length_(other.length_), bytes_(other.bytes_)
{
    other.length_ = 0;
    other.bytes_ = nullptr;
}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept
{
    if (this != &other) {
        delete[] bytes_;
        length_ = other.length_;
        bytes_ = other.bytes_;
        other.length_ = 0;
        other.bytes_ = nullptr;
    }
    return *this;
}

uint8_t* ByteBlock::Allocate(int32_t length)
{
    if (length < 0)
        length = 0;
    // Two extra zero bytes follow the data, so even a length of 0 gets a block of two zero bytes.
    uint8_t* block = AllocateZeroed(static_cast<int64_t>(length) + 2);
    delete[] bytes_;
    bytes_ = block;
    length_ = length;
    return bytes_;
}

void ByteBlock::Assign(const void* bytes, int32_t length)
{
    // Copied before the old block goes, so a block may take its own bytes.
    if (length < 0)
        length = 0;
    uint8_t* block = AllocateZeroed(static_cast<int64_t>(length) + 2);
    if (length > 0)
        memcpy(block, bytes, length);
    delete[] bytes_;
    bytes_ = block;
    length_ = length;
}

void ByteBlock::Clear()
{
    delete[] bytes_;
    bytes_ = nullptr;
    length_ = 0;
}

void ByteBlock::Truncate(int32_t length)
{
    if (!bytes_ || length < 0 || length >= length_)
        return;
    // Only shrinks: the two bytes after the new end are zeroed so the data stays terminated, and
    // the allocation keeps its size.
    memset(bytes_ + length, 0, 2);
    length_ = length;
}
