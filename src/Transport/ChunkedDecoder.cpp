/*
 * Decodes an HTTP chunked body that is fed in arbitrary slices. Feed runs a state machine: a size
 * line collected up to CRLF, that many data bytes appended to the ResponseBody, the CRLF after the
 * data, and back to a size line. A zero-size chunk switches to trailer lines, which end at an
 * empty line. Input may split anywhere, because each state keeps its progress between calls in
 * remaining_, dataEndSeen_ and the collector. Completion and failure are final, so Feed consumes
 * nothing further once either is reached.
 */
#include "ChunkedDecoder.h"

namespace {

// A size line with extensions, and all trailer lines together, are small in
// any real answer; these bounds keep a hostile one from growing without end.
constexpr int32_t kSizeLineLimit = 4096;
constexpr int32_t kTrailerLimit = 64 * 1024;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Parses the hex size before any ";" extension and allows spaces and tabs around it. For example,
// "1a ;x" gives 26, while "" and "1g" fail. A value fails as soon as it passes 0x7FFFFFFF, so the
// int64 accumulator never overflows.
bool ParseChunkSize(const char* text, size_t length, int32_t& sizeOut)
{
    size_t end = 0;
    while (end < length && text[end] != ';')
        ++end;
    size_t at = 0;
    while (at < end && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < end && HexValue(text[at]) >= 0; ++at, ++digits) {
        value = value * 16 + HexValue(text[at]);
        if (value > 0x7FFFFFFF)
            return false;
    }
    while (at < end && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (digits == 0 || at != end)
        return false;
    sizeOut = static_cast<int32_t>(value);
    return true;
}

ChunkedDecoder::ChunkedDecoder() : line_("\r\n", kSizeLineLimit) {}

ChunkedDecoder::Status ChunkedDecoder::CurrentStatus() const
{
    if (state_ == State::Complete)
        return Status::Complete;
    if (state_ == State::Failed)
        return Status::Failed;
    return Status::NeedMore;
}

bool ChunkedDecoder::StartChunk()
{
    const std::string& bytes = line_.Bytes();
    int32_t size = 0;
    // Leaves out the CRLF that ends the completed line.
    if (!ParseChunkSize(bytes.data(), bytes.size() - 2, size))
        return false;
    line_.Clear();
    remaining_ = size;
    if (size == 0) {
        state_ = State::Trailer;
        // Trailer lines are collected under kTrailerLimit rather than the size-line bound.
        line_ = DelimitedCollector("\r\n", kTrailerLimit);
    } else {
        state_ = State::Data;
    }
    return true;
}

ChunkedDecoder::Status ChunkedDecoder::Feed(const uint8_t* bytes, int32_t count, ResponseBody& body)
{
    int32_t at = 0;
    while (at < count && (state_ != State::Complete && state_ != State::Failed)) {
        switch (state_) {
        case State::SizeLine:
            at += line_.Feed(bytes + at, count - at);
            if (line_.IsOverflowed())
                state_ = State::Failed;
            else if (line_.IsComplete() && !StartChunk())
                state_ = State::Failed;
            break;
        case State::Data: {
            // Takes no more than the chunk still lacks, so the bytes of the following CRLF stay in
            // the input for DataEnd.
            const int32_t piece = count - at < remaining_ ? count - at : remaining_;
            if (!body.Append(bytes + at, piece)) {
                state_ = State::Failed;
                break;
            }
            at += piece;
            remaining_ -= piece;
            if (remaining_ == 0) {
                state_ = State::DataEnd;
                dataEndSeen_ = 0;
            }
            break;
        }
        case State::DataEnd:
            // Matches the CRLF one byte at a time, even across calls; dataEndSeen_ selects which
            // of the two bytes is expected.
            if (bytes[at] != "\r\n"[dataEndSeen_]) {
                state_ = State::Failed;
                break;
            }
            ++at;
            if (++dataEndSeen_ == 2) {
                state_ = State::SizeLine;
                line_ = DelimitedCollector("\r\n", kSizeLineLimit);
            }
            break;
        case State::Trailer: {
            const int32_t taken = line_.Feed(bytes + at, count - at);
            at += taken;
            trailerBytes_ += taken;
            // trailerBytes_ limits all trailer lines together, while the collector limits each
            // line on its own.
            if (line_.IsOverflowed() || trailerBytes_ > kTrailerLimit) {
                state_ = State::Failed;
            } else if (line_.IsComplete()) {
                // A line holding only CRLF is the empty line that ends the trailer; any other
                // trailer line is discarded.
                if (line_.Bytes().size() == 2)
                    state_ = State::Complete;
                line_.Clear();
            }
            break;
        }
        default:
            break;
        }
    }
    return CurrentStatus();
}
