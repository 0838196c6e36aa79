/*
 * Tests the two pieces that read a response head: ParseResponseHead and DelimitedCollector.
 * ParseResponseHead takes the head as text and fills the status, content length, chunked flag,
 * retry value and a flag for a length that cannot frame a body. The table shows which inputs it
 * accepts and what each field holds afterwards. DelimitedCollector takes bytes until a marker,
 * here the blank line ending a head, and reports how many it took, so the bytes after it stay with
 * the caller. The later tests check this for every split point and at its size limit.
 */
#include "ResponseHead.h"

#include <gtest/gtest.h>

#include <string>

TEST(ResponseHeadTest, ParsesTheFieldsTheExchangeNeeds)
{
    // One row: a head text and the fields expected after parsing; the fields are checked only when
    // parsed is true.
    struct Case {
        std::string head;
        bool parsed;
        int32_t status;
        int32_t contentLength;
        bool chunked;
        int32_t retry;
        bool lengthInvalid;
    };
    // 5000 and 2000 both exceed the 999 bytes a line keeps, showing what survives the cut.
    const std::string longName(5000, 'x');
    const std::string blanks(2000, ' ');
    // When a field is absent, contentLength stays 0, retry -1 and chunked false. A valid length on
    // a later line clears the invalid flag set by an earlier one. Content-Length: 5 followed by
    // 2000 blanks and tail loses only the tail to the cut, leaving 5. With the 2000 blanks before
    // the 5, the cut drops the 5, so the line has no value and is skipped rather than flagged.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", true, 200, 42, false, -1, false},
        {"HTTP/1.0 404 Not Found\r\n\r\n", true, 404, 0, false, -1, false},
        // Names in any letter case, with or without a blank after the colon.
        {"HTTP/1.1 200 OK\r\ncontent-length: 7\r\n\r\n", true, 200, 7, false, -1, false},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:9\r\n\r\n", true, 200, 9, false, -1, false},
        {"HTTP/1.1 200 OK\r\nContent-Length:\t12\r\n\r\n", true, 200, 12, false, -1, false},
        // Optional white space after the value, a tab included.
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\t\r\n\r\n", true, 200, 5, false, -1, false},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\nContent-Length: 5\r\n\r\n", true, 200, 5, true, -1, false},
        // Only the first word of a value counts.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", true, 200, 0, false, -1, false},
        {"HTTP/1.1 401 Unauthorized\r\nRetry: 3\r\n\r\n", true, 401, 0, false, 3, false},
        {"HTTP/1.1 401 Unauthorized\r\nretry: 0\r\n\r\n", true, 401, 0, false, 0, false},
        // A later line overrides an earlier one.
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", true, 200, 2, false, -1, false},
        {"HTTP/1.1 200 OK\r\nContent-Length: x\r\nContent-Length: 2\r\n\r\n", true, 200, 2, false, -1, false},
        // Lengths that cannot frame a body.
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", true, 200, 0, false, -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", true, 200, 2147483647, false, -1, false},
        // A line without a value is skipped.
        {"HTTP/1.1 200 OK\r\nContent-Length:\r\nRetry:  \r\n\r\n", true, 200, 0, false, -1, false},
        // Lines longer than the line buffer are cut at 999 bytes.
        {"HTTP/1.1 200 OK\r\n" + longName + ": 1\r\nContent-Length: 5\r\n\r\n", true, 200, 5, false, -1, false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5" + blanks + "tail\r\n\r\n", true, 200, 5, false, -1, false},
        {"HTTP/1.1 200 OK\r\nContent-Length:" + blanks + "5\r\n\r\n", true, 200, 0, false, -1, false},
        // Bare LF line ends and a status that is not a number.
        {"HTTP/1.1 200 OK\nContent-Length: 3\n\n", true, 200, 3, false, -1, false},
        {"HTTP/1.1 abc\r\n\r\n", true, 0, 0, false, -1, false},
        // A NUL byte ends the head's text.
        {std::string("HTTP/1.1 200 OK\r\n") + '\0' + "Content-Length: 3\r\n\r\n", true, 200, 0, false, -1, false},
        // Status lines that cannot be read.
        {"HTTP/1.1\r\n\r\n", false, 0, 0, false, -1, false},
        {"\r\n\r\n", false, 0, 0, false, -1, false},
        {"", false, 0, 0, false, -1, false},
    };
    for (const Case& c : cases) {
        ResponseHead head;
        // 77 is preset so that the abc row's 0 shows the parser writes the status itself.
        head.status = 77;
        // Only the first 80 characters of a failing head are printed.
        EXPECT_EQ(c.parsed, ParseResponseHead(c.head, head)) << c.head.substr(0, 80);
        if (!c.parsed)
            continue;
        EXPECT_EQ(c.status, head.status) << c.head.substr(0, 80);
        EXPECT_EQ(c.contentLength, head.contentLength) << c.head.substr(0, 80);
        EXPECT_EQ(c.chunked, head.chunked) << c.head.substr(0, 80);
        EXPECT_EQ(c.retry, head.retry) << c.head.substr(0, 80);
        EXPECT_EQ(c.lengthInvalid, head.contentLengthInvalid) << c.head.substr(0, 80);
    }
}

TEST(ResponseHeadTest, CollectorStopsAtTheMarkerWhereverTheInputIsSplit)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n";
    const std::string input = head + "body";
    // Feeds the input in two parts, split at every offset from 0 to its full length.
    for (size_t split = 0; split <= input.size(); ++split) {
        DelimitedCollector collector("\r\n\r\n", 1000);
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        // Feed returns how many bytes it took and takes none past the marker, so the four body
        // bytes are never counted.
        int32_t taken = collector.Feed(bytes, static_cast<int32_t>(split));
        // The second Feed is skipped when the first one already held the marker.
        if (!collector.IsComplete())
            taken += collector.Feed(bytes + split, static_cast<int32_t>(input.size() - split));
        ASSERT_TRUE(collector.IsComplete()) << split;
        EXPECT_EQ(static_cast<int32_t>(head.size()), taken) << split;
        EXPECT_EQ(head, collector.Bytes()) << split;
    }

    // One byte at a time, with a stray CR before the marker.
    const std::string stray = "HTTP/1.1 200 OK\r\r\n\r\nX";
    DelimitedCollector collector("\r\n\r\n", 1000);
    size_t at = 0;
    // A CR just before the marker must not throw off the match: the collector completes on the
    // last marker byte, so the X is never fed and at ends one short of the size.
    while (!collector.IsComplete() && at < stray.size())
        collector.Feed(reinterpret_cast<const uint8_t*>(stray.data()) + at++, 1);
    EXPECT_TRUE(collector.IsComplete());
    EXPECT_EQ(stray.size() - 1, at);
}

TEST(ResponseHeadTest, CollectorRefusesInputBeyondItsLimit)
{
    const std::string endless(5000, 'h');
    // With a 4096-byte limit the collector takes exactly 4096 of the 5000 bytes, keeps them, and
    // reports overflow instead of completion.
    DelimitedCollector collector("\r\n\r\n", 4096);
    const int32_t taken = collector.Feed(reinterpret_cast<const uint8_t*>(endless.data()), 5000);
    EXPECT_TRUE(collector.IsOverflowed());
    EXPECT_FALSE(collector.IsComplete());
    EXPECT_EQ(4096, taken);
    EXPECT_EQ(4096u, collector.Bytes().size());
}
