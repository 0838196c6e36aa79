#include "XmlInputGuard.h"

namespace Tesmar {

namespace {

// Code units of the prolog, one or two bytes wide.
class PrologReader {
public:
    PrologReader(const uint8_t* bytes, int32_t count) : bytes_(bytes), count_(count)
    {
        if (count_ >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) {
            offset_ = 3;
        } else if (count_ >= 2 && bytes_[0] == 0xFF && bytes_[1] == 0xFE) {
            width_ = 2;
            offset_ = 2;
        } else if (count_ >= 2 && bytes_[0] == 0xFE && bytes_[1] == 0xFF) {
            width_ = 2;
            bigEndian_ = true;
            offset_ = 2;
        } else if (count_ >= 2 && bytes_[0] == '<' && bytes_[1] == 0) {
            width_ = 2;
        } else if (count_ >= 2 && bytes_[0] == 0 && bytes_[1] == '<') {
            width_ = 2;
            bigEndian_ = true;
        }
    }

    bool AtEnd() const { return offset_ + width_ > count_; }

    // The unit at index units ahead, or -1 past the end.
    int32_t Peek(int32_t ahead = 0) const
    {
        const int64_t at = static_cast<int64_t>(offset_) + static_cast<int64_t>(ahead) * width_;
        if (at + width_ > count_)
            return -1;
        if (width_ == 1)
            return bytes_[at];
        return bigEndian_ ? (bytes_[at] << 8) | bytes_[at + 1] : bytes_[at] | (bytes_[at + 1] << 8);
    }

    bool StartsWith(const char* text) const
    {
        for (int32_t i = 0; text[i] != '\0'; ++i) {
            if (Peek(i) != static_cast<unsigned char>(text[i]))
                return false;
        }
        return true;
    }

    void Skip(int32_t units) { offset_ += units * width_; }

    // Moves past the next occurrence of text; false when there is none.
    bool SkipPast(const char* text)
    {
        int32_t length = 0;
        while (text[length] != '\0')
            ++length;
        while (!AtEnd()) {
            if (StartsWith(text)) {
                Skip(length);
                return true;
            }
            Skip(1);
        }
        return false;
    }

private:
    const uint8_t* bytes_;
    int32_t count_;
    int32_t offset_ = 0;
    int32_t width_ = 1;
    bool bigEndian_ = false;
};

bool IsWhiteSpace(int32_t unit)
{
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

// What may begin an element name: an ASCII letter, "_", ":" or any unit
// beyond ASCII. Anything else after "<" is no start tag, whatever the
// parser's decoder would make of it (in UTF-7, "<+ACE-" is "<!").
bool IsNameStart(int32_t unit)
{
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || unit == '_' || unit == ':'
        || unit >= 0x80;
}

} // namespace

bool HasPlainProlog(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count <= 0)
        return false;
    PrologReader reader(bytes, count);
    while (!reader.AtEnd()) {
        const int32_t unit = reader.Peek();
        if (IsWhiteSpace(unit)) {
            reader.Skip(1);
        } else if (reader.StartsWith("<?")) {
            if (!reader.SkipPast("?>"))
                return false;
        } else if (reader.StartsWith("<!--")) {
            reader.Skip(4);
            if (!reader.SkipPast("-->"))
                return false;
        } else if (unit == '<') {
            // The root's start tag. "<!DOCTYPE", or any other markup
            // declaration (which cannot stand in a prolog anyway), is not.
            return IsNameStart(reader.Peek(1));
        } else {
            return false;
        }
    }
    return false;
}

} // namespace Tesmar
