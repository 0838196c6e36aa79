#pragma once
// ResponseBody: appends an answer's body to the caller's buffer. A declared
// length is reserved up front only up to a cap, so that a recorder that lies
// about its length cannot make the launcher allocate gigabytes; beyond what
// was reserved the buffer grows geometrically, so a large body of unknown
// size is copied a bounded number of times rather than once per kibibyte.
// Fresh memory is costly to touch (page faults; here under Wine about 3 ms
// a MiB), so growth doubles: a body of unknown size touches about twice its
// size in all, one whose length is declared about once.

#include <cstdint>

#include "ByteBuffer.h"

class ResponseBody {
public:
    // Largest up-front reservation for a declared length.
    // Well above any viewer module, far below what a 32-bit process can spare.
    static constexpr int32_t kReserveCap = 64 * 1024 * 1024;

    // Appends after whatever the buffer already holds.
    explicit ResponseBody(ByteBuffer& buffer);

    // Reserves room for length more bytes, at most kReserveCap. Past the
    // reservation, growth heads for the declared length in steps no larger
    // than what has arrived, so a lying length costs at most twice the bytes
    // actually received.
    void ReserveDeclared(int32_t length);
    // False (nothing appended) when the body would pass 2^31 - 1 bytes.
    bool Append(const uint8_t* bytes, int32_t count);
    int32_t Length() const { return buffer_.Length() - start_; }

private:
    ByteBuffer& buffer_;
    int32_t start_;
    // The buffer length the declared length would give; 0 when unknown.
    int64_t declaredEnd_ = 0;
};
