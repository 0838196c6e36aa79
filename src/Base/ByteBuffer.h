#pragma once
// ByteBuffer: a growable byte block with a read/write position, grown in
// whole kibibytes that just cover each write. ByteBlock: a fixed run of
// bytes followed by two zero bytes, so text kept in it is terminated both as
// narrow and as UTF-16 text. Neither is copyable.

#include <cstdint>

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Replaces the block with a zero-filled one of size bytes; length and
    // position 0. Callers that know the final size call this first.
    void Reserve(int32_t size);
    // Zero-fills the whole block; length and position 0; capacity stays.
    void Reset();
    // Grows the block to at least capacity bytes, keeping the bytes, length
    // and position; never shrinks. Lets a writer that appends many pieces of
    // unknown total size grow geometrically instead of by kibibytes.
    void EnsureCapacity(int32_t capacity);
    // Writes count bytes at the position, growing the block when needed.
    // Returns count (0 for a negative count).
    int32_t Write(const void* source, int32_t count);
    // Copies up to count bytes from the position; returns how many (0 at the end).
    int32_t Read(void* destination, int32_t count);
    // origin 0: start, 1: position, 2: end; any other origin: position 0.
    // Returns the new position, or -1 (position unchanged) when it would
    // leave 0..length.
    int32_t Seek(int32_t offset, int origin);
    // Shrinks (zeroing the byte after the new end) or extends with zero bytes;
    // the position ends at the new length.
    void Resize(int32_t length);

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    int32_t Capacity() const { return capacity_; }
    int32_t Length() const { return length_; }
    int32_t Position() const { return position_; }

private:
    void Grow(int64_t needed);

    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t length_ = 0;
    int32_t position_ = 0;
};

class ByteBlock {
public:
    ByteBlock() = default;
    ~ByteBlock();
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    // Replaces the content with length zero bytes (plus the two terminators).
    uint8_t* Allocate(int32_t length);
    // Replaces the content with a copy of length bytes.
    void Assign(const void* bytes, int32_t length);
    void Clear();
    // Keeps only the first length bytes (length may not grow).
    void Truncate(int32_t length);

    int32_t Length() const { return length_; }
    const uint8_t* Bytes() const { return bytes_; }
    uint8_t* Bytes() { return bytes_; }

private:
    int32_t length_ = 0;
    uint8_t* bytes_ = nullptr;
};
