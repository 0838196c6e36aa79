// kvdiag: a console tool over the launcher's libraries for support staff
// and tests. kvdiag <command> [arguments]; exit code 0 on success.

#include <windows.h>

#include <cwchar>

#include "Commands.h"
#include "ComApartment.h"
#include "Output.h"

namespace {

struct Command {
    const wchar_t* name;
    int (*run)(const WideStringList& args);
    const wchar_t* usage;
};

// Commands are matched in this order by an exact, case-sensitive wcscmp on the name. The usage
// strings are used only for the help line.
const Command kCommands[] = {
    {L"version", RunVersion, L"version [program-path]"},
    {L"pack", RunPack, L"pack <xml-file> <container-file>"},
    {L"unpack", RunUnpack, L"unpack <container-file> <out-file>"},
    {L"xml", RunXml, L"xml <in-file> <out-file>"},
    {L"text", RunText, L"text <language> <ID> [--locale NAME]"},
    {L"fetch", RunFetch, L"fetch <host> <port> <path> [--user U --password P] [--wait MICROSECONDS] [--out FILE]"},
    {L"brief", RunBrief, L"brief <host> <port>"},
    {L"manifest", RunManifest, L"manifest <host> <port> <user> <password>"},
    {L"attempt", RunAttempt, L"attempt <host> <port> <user> <password> [--module PATH] [--package TEXT] [--seconds N]"},
};

// Joins every usage string with " | " into one line on standard error and returns exit code 1.
int Usage()
{
    WideString text(L"usage: kvdiag <command> [arguments]; commands:");
    for (const Command& command : kCommands)
        text.Append(WideString(L" | ").Concat(command.usage));
    return Fail(text);
}

} // namespace

// argv[1] names the command, and the command gets only the arguments after it. The COM apartment
// is created before dispatch, so it lasts for the whole command. An unknown command prints the
// usage.
int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Usage();
    ComApartment apartment;
    WideStringList args;
    for (int i = 2; i < argc; ++i)
        args.push_back(WideString(argv[i]));
    for (const Command& command : kCommands) {
        if (wcscmp(argv[1], command.name) == 0)
            return command.run(args);
    }
    return Usage();
}
