#pragma once
// ChunkedDecoder: the HTTP/1.1 chunked transfer coding, decoded from bytes
// as they arrive, in pieces of any size. Each chunk is a size line (hex
// digits, optionally followed by ";" and extensions), that many data bytes
// and CR LF; a zero size ends the data and is followed by trailer lines up
// to an empty line.
//
// A size that is not a hexadecimal number or exceeds 2^31 - 1, a chunk not
// followed by CR LF, or a size or trailer line beyond its limit fails the
// body rather than ending it early.

#include <cstdint>

#include "ResponseBody.h"
#include "ResponseHead.h"

class ChunkedDecoder {
public:
    enum class Status { NeedMore, Complete, Failed };

    ChunkedDecoder();

    // Decodes up to count bytes, appending data bytes to body; bytes after
    // the end of the body are left untaken. Returns the status after them.
    Status Feed(const uint8_t* bytes, int32_t count, ResponseBody& body);
    Status CurrentStatus() const;

private:
    enum class State { SizeLine, Data, DataEnd, Trailer, Complete, Failed };
    bool StartChunk();

    State state_ = State::SizeLine;
    DelimitedCollector line_;
    int32_t remaining_ = 0;
    int32_t dataEndSeen_ = 0;
    int32_t trailerBytes_ = 0;
};

// The size of a chunk size line's text (without CR LF): hex digits before
// the first ";", blanks or tabs around them allowed. False for anything else.
bool ParseChunkSize(const char* text, size_t length, int32_t& sizeOut);
