/*
 * Appends answer bytes to a caller's buffer and sizes its capacity itself. ReserveDeclared sets a
 * target end from a declared length and reserves at most kReserveCap of it. Append doubles the
 * capacity, at least 64 KiB at a time, stopping at that target while the body stays within it.
 */
#include "ResponseBody.h"

namespace {

constexpr int64_t kLargest = 0x7FFFFFFF;
constexpr int64_t kSmallestGrowth = 64 * 1024;

} // namespace

ResponseBody::ResponseBody(ByteBuffer& buffer) : buffer_(buffer)
{
    // start_ marks where this body begins, so Length counts only its own bytes.
    buffer_.Seek(0, 2);
    start_ = buffer_.Length();
}

void ResponseBody::ReserveDeclared(int32_t length)
{
    if (length <= 0)
        return;
    declaredEnd_ = static_cast<int64_t>(buffer_.Length()) + length;
    int64_t wanted = static_cast<int64_t>(buffer_.Length()) + (length < kReserveCap ? length : kReserveCap);
    if (wanted > kLargest)
        wanted = kLargest;
    buffer_.EnsureCapacity(static_cast<int32_t>(wanted));
}

bool ResponseBody::Append(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return true;
    const int64_t needed = static_cast<int64_t>(buffer_.Length()) + count;
    if (needed > kLargest)
        return false;
    if (needed > buffer_.Capacity()) {
        int64_t capacity = static_cast<int64_t>(buffer_.Capacity()) * 2;
        if (capacity < kSmallestGrowth)
            capacity = kSmallestGrowth;
        // Not past the declared end while the body stays within it.
        if (needed <= declaredEnd_ && declaredEnd_ < capacity)
            capacity = declaredEnd_;
        if (capacity < needed)
            capacity = needed;
        if (capacity > kLargest)
            capacity = kLargest;
        buffer_.EnsureCapacity(static_cast<int32_t>(capacity));
    }
    buffer_.Write(bytes, count);
    return true;
}
