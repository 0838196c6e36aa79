#pragma once
// The answer head of a recorder's HTTP answer: collecting its bytes up to
// the blank line and parsing the fields the exchange needs. No sockets here:
// tests feed bytes directly.

#include <cstdint>
#include <string>

struct ResponseHead {
    int32_t status = 0;
    int32_t contentLength = 0;
    bool chunked = false;
    // Attempts left after a refused login, from the recorder's "Retry" field.
    int32_t retry = -1;
    // The last Content-Length value was not a decimal number from 0 to
    // 2^31 - 1; such a length cannot frame a body.
    bool contentLengthInvalid = false;
};

// Collects bytes up to and including a marker (CR LF CR LF for a head, CR LF
// for a line), refusing to hold more than a limit.
class DelimitedCollector {
public:
    DelimitedCollector(const char* marker, int32_t limit);

    // Takes bytes up to the end of the marker; returns how many of count it
    // took (fewer than count only when the marker ended inside them).
    int32_t Feed(const uint8_t* bytes, int32_t count);
    bool IsComplete() const { return matched_ == markerLength_; }
    // More than the limit arrived without the marker: the input is refused.
    bool IsOverflowed() const { return overflowed_; }
    // The collected bytes, marker included.
    const std::string& Bytes() const { return bytes_; }
    void Clear();

private:
    const char* marker_;
    int32_t markerLength_;
    int32_t limit_;
    int32_t matched_ = 0;
    bool overflowed_ = false;
    std::string bytes_;
};

// Parses a complete answer head (status line and header lines, in the ANSI
// code page). False when the status line has fewer than two blank-separated
// pieces. Header lines longer than 999 bytes are cut to 999 bytes.
bool ParseResponseHead(const std::string& bytes, ResponseHead& head);

// A whole decimal number from 0 to 2^31 - 1, with optional blanks or tabs
// before it; false for anything else (sign, other characters, overflow).
bool ParseDecimalLength(const char* text, int32_t& valueOut);
