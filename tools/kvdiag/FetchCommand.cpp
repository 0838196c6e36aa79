// kvdiag fetch <host> <port> <path> [--user U --password P] [--wait MICROSECONDS] [--out FILE]
// One HTTP exchange with a recorder: Fetch when a user or password is given
// (a missing one is sent empty), FetchAnonymous otherwise. Prints the
// result, connected and authorised (Fetch only), the body's byte count and
// MD5, and the attempts left after a refused login.

#include <cstdlib>
#include <cwchar>

#include "Commands.h"
#include "FileIo.h"
#include "HttpClient.h"
#include "Md5Digest.h"
#include "Output.h"
#include "WinsockSession.h"

namespace {

const wchar_t kUsage[] =
    L"usage: kvdiag fetch <host> <port> <path> [--user U --password P] [--wait MICROSECONDS] [--out FILE]";

// Accepts only a decimal number with no sign that wcstoll reads to the end of the text and that
// lies from lowest to highest. With the range 1..65535, "8080" passes, while "+80", "80x", "" and
// "0" fail. A number too large for long long comes back clamped above highest, so it is rejected
// too.
bool ParseWhole(const WideString& text, long long lowest, long long highest, long long& valueOut)
{
    if (text.IsEmpty())
        return false;
    wchar_t* end = nullptr;
    const long long value = wcstoll(text.Text(), &end, 10);
    if (*end != L'\0' || text.Text()[0] == L'+' || text.Text()[0] == L'-' || value < lowest || value > highest)
        return false;
    valueOut = value;
    return true;
}

WideString YesNo(bool value)
{
    return value ? L"true" : L"false";
}

} // namespace

// Takes host, port and path as positional arguments, then options in pairs. A later copy of an
// option overwrites an earlier one. An unknown option, or one with no value, prints the usage.
int RunFetch(const WideStringList& args)
{
    if (args.size() < 3)
        return Fail(kUsage);
    long long port = 0;
    if (!ParseWhole(args[1], 1, 65535, port))
        return Fail(WideString(L"not a port: ").Concat(args[1]));
    WideString user;
    WideString password;
    WideString outPath;
    bool credentials = false;
    long long wait = 0;
    bool waitGiven = false;
    for (size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return Fail(kUsage);
        const WideString& option = args[i];
        const WideString& value = args[i + 1];
        if (option.Equals(L"--user")) {
            user = value;
            // --user or --password on its own is enough to choose Fetch; the missing one stays
            // empty.
            credentials = true;
        } else if (option.Equals(L"--password")) {
            password = value;
            credentials = true;
        } else if (option.Equals(L"--wait")) {
            // The upper bound, 3600 * 1000000, is one hour in microseconds.
            if (!ParseWhole(value, 0, 3600LL * 1000000, wait))
                return Fail(WideString(L"not a wait in microseconds: ").Concat(value));
            waitGiven = true;
        } else if (option.Equals(L"--out")) {
            outPath = value;
        } else {
            return Fail(kUsage);
        }
    }
    // Only FetchAnonymous takes a wait, so both kinds of option together are refused.
    if (credentials && waitGiven)
        return Fail(L"--wait applies to anonymous fetches only");

    WinsockSession winsock;
    if (!winsock.IsStarted())
        return Fail(L"Winsock did not start");
    HttpClient client;
    ByteBuffer body;
    // Only Fetch sets these two flags. They stay false for anonymous fetches, so the retry line
    // never appears for them.
    bool connected = false;
    bool authorised = false;
    bool result;
    if (credentials) {
        result = client.Fetch(args[0], static_cast<int>(port), args[2], user, password, body, connected, authorised);
    } else {
        result = client.FetchAnonymous(args[0], static_cast<int>(port), args[2], body, wait);
    }
    PrintFact("result", YesNo(result));
    if (credentials) {
        PrintFact("connected", YesNo(connected));
        PrintFact("authorised", YesNo(authorised));
    }
    PrintFact("bytes", body.Length());
    // The byte count and digest are printed even when the exchange failed, so any partial body can
    // still be compared.
    PrintFact("md5", Md5Digest::Hex(body.Data(), body.Length()));
    // After a refused login, the start of the body is read with atoi as the number of attempts
    // left.
    if (connected && !authorised && body.Length() > 0)
        PrintFact("retry", atoi(reinterpret_cast<const char*>(body.Data())));
    if (!result)
        return Fail(L"the exchange failed");
    // The file is written only after a successful exchange.
    if (!outPath.IsEmpty()) {
        if (!ReplaceWholeFile(outPath, body.Length(), body.Data()))
            return Fail(WideString(L"cannot write ").Concat(outPath));
        PrintFact("out", outPath);
    }
    return 0;
}
