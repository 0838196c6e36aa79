// kvdiag version [program-path]: the version resource of Kavrilone.exe
// (by default the one beside kvdiag.exe).

#include <windows.h>
#include <shlwapi.h>

#include "Commands.h"
#include "FileIo.h"
#include "Output.h"
#include "VersionResource.h"

// Only args[0] is used and further arguments are ignored; the result is 0 after both facts are
// printed, or Fail's 1.
int RunVersion(const WideStringList& args)
{
    WideString program;
    if (!args.empty()) {
        program = args[0];
    } else {
        wchar_t folder[MAX_PATH];
        lstrcpynW(folder, GetModulePath(nullptr).Text(), MAX_PATH);
        // Strips the last path component, so a module path such as C:\tools\kvdiag.exe becomes
        // C:\tools before the program name is joined on.
        PathRemoveFileSpecW(folder);
        program = JoinPath(folder, L"Kavrilone.exe");
    }
    const WideString fileName = ReadOriginalFileName(program);
    const FileVersion version = ReadFileVersion(program);
    // Only an empty original file name counts as missing; the version read above is not checked
    // and is printed as read.
    if (fileName.IsEmpty())
        return Fail(WideString(L"no version resource in ").Concat(program));
    PrintFact("file", fileName);
    PrintFact("version", WideString::Format(L"%d.%d.%d.%d", version.major, version.minor, version.build,
                                            version.revision));
    return 0;
}
