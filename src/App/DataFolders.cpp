/*
 * Builds each data folder from its parent folder and creates it with CreateDirectoryW, ignoring
 * the result, so folders that already exist are simply reused. An empty parent, for example when
 * the shell folder lookup fails, makes every folder below it empty.
 */
#include "DataFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "FileIo.h"

namespace Tesmar::Kavrilone {

const wchar_t* const kDataFolderName = L"{3D7A52F1-9B04-4C6E-8E21-5F0B7C9A1D46}";

namespace {

WideString ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // A failed shell lookup gives an empty path, which then empties every folder built on it.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return WideString();
    return WideString(path);
}

// Empty when the parent is: a folder is never made relative to the
// current directory.
WideString MadeFolder(const WideString& parent, const wchar_t* name)
{
    if (parent.IsEmpty())
        return WideString();
    WideString folder = JoinPath(parent, WideString(name));
    CreateDirectoryW(folder.Text(), nullptr);
    return folder;
}

} // namespace

DataFolders DataFolders::Create(const WideString& productName, const WideString& preferenceFileName,
                                const WideString& applicationDataRoot, const WideString& documentsRoot)
{
    DataFolders folders;
    if (applicationDataRoot.IsEmpty()) {
        folders.root = MadeFolder(ShellFolder(CSIDL_APPDATA), kDataFolderName);
    } else {
        // An explicit root is used and created as given; only the folders under it go through
        // MadeFolder.
        folders.root = applicationDataRoot;
        CreateDirectoryW(folders.root.Text(), nullptr);
    }
    // If CSIDL_APPDATA could not be found, root is empty and module, package, preference and
    // preferenceFile all come out empty. The documents folders do not depend on root and are
    // unaffected.
    folders.module = MadeFolder(folders.root, L"module");
    folders.package = MadeFolder(folders.root, L"package");
    folders.preference = MadeFolder(folders.root, L"preference");
    if (documentsRoot.IsEmpty()) {
        folders.documents = MadeFolder(ShellFolder(CSIDL_PERSONAL), productName.Text());
    } else {
        folders.documents = documentsRoot;
        CreateDirectoryW(folders.documents.Text(), nullptr);
    }
    folders.record = MadeFolder(folders.documents, L"Record");
    folders.snapshot = MadeFolder(folders.documents, L"Snapshot");
    // Empty whenever the preference folder is, so callers never get a bare file name that would be
    // relative to the current directory.
    folders.preferenceFile = folders.preference.IsEmpty() ? WideString()
                                                          : JoinPath(folders.preference, preferenceFileName);
    return folders;
}

} // namespace Tesmar::Kavrilone
