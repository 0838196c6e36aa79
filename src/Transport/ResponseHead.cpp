#include "ResponseHead.h"

#include <cstdlib>
#include <cstring>

#include "WideString.h"

namespace {

// Header lines are copied into a line buffer of this size; longer lines are
// cut so that nothing is written past it.
constexpr size_t kLineBuffer = 1000;

// strtok-style: skips leading separators, ends the token at the next
// separator (overwritten with NUL) and leaves the cursor after it. Null when
// only separators remain.
char* NextToken(char*& cursor, const char* separators)
{
    char* start = cursor + strspn(cursor, separators);
    if (*start == '\0') {
        cursor = start;
        return nullptr;
    }
    char* end = start + strcspn(start, separators);
    if (*end != '\0') {
        *end = '\0';
        cursor = end + 1;
    } else {
        cursor = end;
    }
    return start;
}

} // namespace

DelimitedCollector::DelimitedCollector(const char* marker, int32_t limit)
    : marker_(marker), markerLength_(static_cast<int32_t>(strlen(marker))), limit_(limit)
{
}

int32_t DelimitedCollector::Feed(const uint8_t* bytes, int32_t count)
{
    int32_t taken = 0;
    while (taken < count && !IsComplete() && !overflowed_) {
        const char byte = static_cast<char>(bytes[taken++]);
        bytes_.push_back(byte);
        // Both markers in use (CR LF, CR LF CR LF) restart correctly at
        // their first byte after a mismatch.
        if (byte == marker_[matched_])
            ++matched_;
        else
            matched_ = byte == marker_[0] ? 1 : 0;
        if (!IsComplete() && static_cast<int64_t>(bytes_.size()) >= limit_)
            overflowed_ = true;
    }
    return taken;
}

void DelimitedCollector::Clear()
{
    bytes_.clear();
    matched_ = 0;
    overflowed_ = false;
}

bool ParseDecimalLength(const char* text, int32_t& valueOut)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 0x7FFFFFFF)
            return false;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text != '\0')
        return false;
    valueOut = static_cast<int32_t>(value);
    return true;
}

bool ParseResponseHead(const std::string& bytes, ResponseHead& head)
{
    head = ResponseHead();
    // Lines are the runs between CR and LF bytes; empty lines vanish. A NUL
    // byte ends the head's text, as it ends the text of a narrow string.
    const std::string text(bytes.c_str());
    size_t cursor = 0;
    bool statusLine = true;
    while (cursor < text.size()) {
        cursor = text.find_first_not_of("\r\n", cursor);
        if (cursor == std::string::npos)
            break;
        size_t end = text.find_first_of("\r\n", cursor);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(cursor, end - cursor);
        cursor = end;

        if (statusLine) {
            const WideStringList pieces = WideString(line.c_str()).Split(L" ");
            if (pieces.size() < 2)
                return false;
            head.status = pieces[1].ToInt();
            statusLine = false;
            continue;
        }

        char buffer[kLineBuffer];
        const size_t copied = line.size() < kLineBuffer - 1 ? line.size() : kLineBuffer - 1;
        memcpy(buffer, line.data(), copied);
        buffer[copied] = '\0';
        char* tokens = buffer;
        const char* name = NextToken(tokens, ": ");
        const char* value = name ? NextToken(tokens, " \r\n") : nullptr;
        if (!name || !value)
            continue;
        const WideString fieldName(name);
        if (fieldName.EqualsNoCase(L"Content-Length")) {
            int32_t length = 0;
            head.contentLengthInvalid = !ParseDecimalLength(value, length);
            head.contentLength = head.contentLengthInvalid ? 0 : length;
        } else if (fieldName.EqualsNoCase(L"Transfer-Encoding")) {
            head.chunked = WideString(value).EqualsNoCase(L"chunked");
        } else if (fieldName.EqualsNoCase(L"Retry")) {
            head.retry = atoi(value);
        }
    }
    return !statusLine;
}
