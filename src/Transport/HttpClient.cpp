/*
 * Runs one HTTP GET per call. Exchange checks the path and host text, connects a TcpConnection and
 * writes the head built by BuildRequestHead in a send loop. It then reads the answer head through
 * a DelimitedCollector and parses it. Bytes that arrive in the same receive as the end of the head
 * are carried as rest into whichever body reader the head selects: chunked decoding, a declared
 * length, or none. Body bytes go through a ResponseBody into the caller's buffer as they arrive,
 * so a failed read leaves what came so far.
 */
#include "HttpClient.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Base64.h"
#include "ChunkedDecoder.h"
#include "ResponseBody.h"
#include "TcpConnection.h"

namespace {

// Bodies are read in pieces of at most this size.
constexpr int kPiece = 4096;
// An answer head larger than this is refused; a recorder's is a few hundred bytes.
constexpr int32_t kHeadLimit = 64 * 1024;

void WriteText(ByteBuffer& buffer, const char* text)
{
    // strlen excludes the terminator, so the NUL is never written into the buffer.
    buffer.Write(text, static_cast<int32_t>(strlen(text)));
}

// Reads the answer head; bytes received after it are left in rest. The head
// is read in pieces rather than a byte per call: a socket call costs much the
// same whatever its size, and the bytes past the head start the body.
bool ReadHead(TcpConnection& connection, std::string& head, std::string& rest)
{
    // Overflow is checked after each piece, so a head that never ends stops the read once
    // kHeadLimit bytes are held without the marker, rather than growing without bound.
    DelimitedCollector collector("\r\n\r\n", kHeadLimit);
    uint8_t piece[kPiece];
    while (!collector.IsComplete()) {
        const int received = connection.Receive(piece, kPiece);
        // A closed connection, a failed receive or a receive wait that ran out all end the read as
        // a failure, and a partial head is never parsed.
        if (received <= 0)
            return false;
        // taken counts only the bytes up to the end of the marker; e.g. 500 bytes received with
        // the head ending at the 320th gives taken 320 and a rest of the last 180 bytes, the start
        // of the body.
        const int32_t taken = collector.Feed(piece, received);
        if (collector.IsOverflowed())
            return false;
        if (collector.IsComplete())
            rest.assign(reinterpret_cast<const char*>(piece) + taken, received - taken);
    }
    head = collector.Bytes();
    return true;
}

bool ReadChunkedBody(TcpConnection& connection, const std::string& rest, ResponseBody& body)
{
    ChunkedDecoder decoder;
    // The bytes that came with the head are decoded first; if they already hold the whole chunked
    // body, no receive is made at all.
    ChunkedDecoder::Status status =
        decoder.Feed(reinterpret_cast<const uint8_t*>(rest.data()), static_cast<int32_t>(rest.size()), body);
    uint8_t piece[kPiece];
    while (status == ChunkedDecoder::Status::NeedMore) {
        const int received = connection.Receive(piece, kPiece);
        if (received <= 0)
            return false;
        status = decoder.Feed(piece, received, body);
    }
    // A decoder failure and a connection that ends before the last chunk both give false, keeping
    // the bytes decoded so far.
    return status == ChunkedDecoder::Status::Complete;
}

bool ReadLengthBody(TcpConnection& connection, const std::string& rest, int32_t length, ResponseBody& body)
{
    body.ReserveDeclared(length);
    int32_t remaining = length;
    // Bytes in rest beyond the declared length are dropped; e.g. a length of 100 with 150 bytes of
    // rest takes 100 and never receives.
    const int32_t early = static_cast<int32_t>(rest.size()) < remaining ? static_cast<int32_t>(rest.size()) : remaining;
    if (!body.Append(reinterpret_cast<const uint8_t*>(rest.data()), early))
        return false;
    remaining -= early;
    uint8_t piece[kPiece];
    while (remaining > 0) {
        // Asks for no more than remains, so nothing past the body is read: a length of 10000 with
        // 300 bytes of rest receives at most 4096, 4096, then 1508.
        const int received = connection.Receive(piece, remaining < kPiece ? remaining : kPiece);
        if (received <= 0)
            return false;
        if (!body.Append(piece, received))
            return false;
        remaining -= received;
    }
    return true;
}

} // namespace

bool IsSafeRequestText(const WideString& text)
{
    if (text.IsEmpty())
        return false;
    for (const wchar_t* c = text.Text(); *c; ++c) {
        // Stops at the wide terminator; blanks, every control character and DEL are refused, so no
        // CR or LF can enter the head.
        if (*c <= L' ' || *c == 0x7F)
            return false;
    }
    // What goes out is the ANSI code-page form, and the conversion maps some
    // characters to look-alikes ("best fit": a wide space may become a blank),
    // so the bytes are checked too.
    const NarrowString narrow = text.ToNarrow();
    for (const char* c = narrow.Text(); *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte <= ' ' || byte == 0x7F)
            return false;
    }
    return true;
}

void BuildRequestHead(const WideString& host, int port, const WideString& path, const WideString* user,
                      const WideString* password, ByteBuffer& head)
{
    WriteText(head, "GET ");
    WriteText(head, path.ToNarrow().Text());
    WriteText(head, " HTTP/1.1\r\nHost: ");
    WriteText(head, host.ToNarrow().Text());
    char portText[16];
    // The port follows the host whatever its value, and this ends the Host line.
    snprintf(portText, sizeof(portText), ":%d\r\n", port);
    WriteText(head, portText);
    if (user && password) {
        // The credentials are user, a colon and password in the ANSI code page, then Base64; an
        // empty user and password still give an Authorization line.
        const NarrowString credentials = user->Concat(L":").Concat(*password).ToNarrow();
        WriteText(head, "Authorization: Basic ");
        WriteText(head, Base64Encode(credentials.Text(), credentials.Length()).ToNarrow().Text());
        WriteText(head, "\r\n");
    }
    // The blank line ends the head; the request has no body.
    WriteText(head, "\r\n");
}

bool HttpClient::Fetch(const WideString& host, int port, const WideString& path, const WideString& user,
                       const WideString& password, ByteBuffer& response, bool& connected, bool& authorised)
{
    return Exchange(host, port, path, &user, &password, response, 0, connected, authorised);
}

bool HttpClient::FetchAnonymous(const WideString& host, int port, const WideString& path, ByteBuffer& response,
                                int64_t waitMicroseconds)
{
    bool connected = false;
    bool authorised = false;
    return Exchange(host, port, path, nullptr, nullptr, response, waitMicroseconds, connected, authorised);
}

bool HttpClient::Exchange(const WideString& host, int port, const WideString& path, const WideString* user,
                          const WideString* password, ByteBuffer& response, int64_t waitMicroseconds,
                          bool& connected, bool& authorised)
{
    connected = false;
    authorised = false;
    // Checked before connecting, so refused text leaves connected false.
    if (!IsSafeRequestText(path) || !IsSafeRequestText(host))
        return false;

    // Closed on every path by its destructor.
    TcpConnection connection(cancel_);
    if (!connection.Connect(host, port))
        return false;
    connected = true;

    ByteBuffer request;
    BuildRequestHead(host, port, path, user, password, request);
    // Send may take fewer bytes than offered; the loop sends the rest and stops on 0 or
    // SOCKET_ERROR.
    for (int32_t sent = 0; sent < request.Length();) {
        const int result = connection.Send(request.Data() + sent, request.Length() - sent);
        if (result < 1)
            return false;
        sent += result;
    }

    // Bounds only the wait for the first answer byte; from then on each Receive applies its own
    // wait.
    if (waitMicroseconds > 0 && !connection.WaitReadable(waitMicroseconds))
        return false;
    std::string headBytes;
    std::string rest;
    ResponseHead head;
    if (!ReadHead(connection, headBytes, rest) || !ParseResponseHead(headBytes, head))
        return false;
    // Set only once a head has parsed, so a connection that fails before that leaves authorised
    // false.
    authorised = head.status != 401;

    if (head.status == 401) {
        if (head.retry != -1) {
            // Zero-filled and written whole, so a retry of 3 becomes "3" followed by 15 zero
            // bytes.
            char count[16] = {};
            snprintf(count, sizeof(count), "%d", head.retry);
            response.Seek(0, 2);
            response.Write(count, sizeof(count));
        }
        return false;
    }
    if (head.status != 200)
        return false;

    // Body bytes that came with the head count as the body having started.
    if (waitMicroseconds > 0 && rest.empty() && !connection.WaitReadable(waitMicroseconds))
        return false;
    ResponseBody body(response);
    // Chunked coding is checked before the length, so an invalid Content-Length does not fail a
    // chunked answer.
    if (head.chunked)
        return ReadChunkedBody(connection, rest, body);
    if (head.contentLengthInvalid)
        return false;
    // A 200 with a zero length, or with neither a length nor chunked coding, counts as complete
    // and nothing more is read.
    if (head.contentLength <= 0)
        return true;
    return ReadLengthBody(connection, rest, head.contentLength, body);
}
