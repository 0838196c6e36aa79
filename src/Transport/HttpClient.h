#pragma once
// HttpClient: one HTTP/1.1 GET against a recorder per call, over a new TCP
// connection that is closed before the call returns. No connection reuse,
// cookies, proxy or TLS. Redirects are not followed: a recorder's 301 names
// an https address on another port, and this client, which speaks no TLS,
// would send the Basic credentials in the clear to a port that expects
// encryption and get no usable answer; the exchange fails as for a 400.
//
// Results: true only for status 200 with the whole body read. connected is
// true once the TCP connection was made; authorised is false until an answer
// head was parsed and then true unless the status was 401. The response
// buffer (passed empty) receives the body as it arrives, the bytes read so
// far when the body is cut short, and after a 401 that carried "Retry", 16
// bytes holding that count as decimal text followed by zero bytes.
//
// A request path or host holding a blank or any control character is
// refused before anything is connected or sent (result false, connected
// false): such text would otherwise split the request line.
//
// Calls block; a CancelSignal raised from another thread abandons a call
// within about 50 ms (result false). One call at a time per client.

#include <cstdint>

#include "ByteBuffer.h"
#include "CancelSignal.h"
#include "ResponseHead.h"
#include "WideString.h"

class HttpClient {
public:
    explicit HttpClient(const CancelSignal* cancel = nullptr) : cancel_(cancel) {}

    // With Basic credentials (always sent, even when empty); no wait time.
    bool Fetch(const WideString& host, int port, const WideString& path, const WideString& user,
               const WideString& password, ByteBuffer& response, bool& connected, bool& authorised);
    // Without credentials. waitMicroseconds > 0 bounds the wait for the
    // answer to start and for its body to start (0: no such wait).
    bool FetchAnonymous(const WideString& host, int port, const WideString& path, ByteBuffer& response,
                        int64_t waitMicroseconds);

private:
    bool Exchange(const WideString& host, int port, const WideString& path, const WideString* user,
                  const WideString* password, ByteBuffer& response, int64_t waitMicroseconds, bool& connected,
                  bool& authorised);

    const CancelSignal* cancel_;
};

// True when text can stand in a request line or Host line: not empty, and no
// blank, control character (below 0x20) or DEL.
bool IsSafeRequestText(const WideString& text);

// Appends the request head: request line, Host line (the port always
// written), an Authorization line when user is given, and the blank line.
void BuildRequestHead(const WideString& host, int port, const WideString& path, const WideString* user,
                      const WideString* password, ByteBuffer& head);
