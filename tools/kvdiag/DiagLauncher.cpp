/*
 * Implements kvdiag's launcher support. DiagEnv answers folder queries from one DataFolders set
 * built in its constructor, gives each text ID back as the text, and returns empty resources.
 * DiagRobot registers an error handler at construction and keeps a copy of every launch error for
 * printing later. DiagOptions splits the trailing arguments into name and value pairs.
 */
#include "DiagLauncher.h"

// An empty dataRoot also leaves the documents folder empty. Otherwise the documents folder is
// dataRoot plus "\documents", so "D:\kv" gives "D:\kv\documents".
DiagEnv::DiagEnv(const WideString& dataRoot)
    : folders_(Tesmar::Kavrilone::DataFolders::Create(
          WideString(L"Kavrilone for Windows"), WideString(L"Kavrilone.xml"), dataRoot,
          dataRoot.IsEmpty() ? WideString() : dataRoot.Concat(L"\\documents")))
{
}

// Any kind not listed gives an empty string.
WideString& DiagEnv::GetFolder(WideString& out, int32_t kind)
{
    using namespace Tesmar::Kavrilone;
    switch (kind) {
    case FolderRoot: out = folders_.root; break;
    case FolderModule: out = folders_.module; break;
    case FolderPackage: out = folders_.package; break;
    case FolderRecord: out = folders_.record; break;
    case FolderSnapshot: out = folders_.snapshot; break;
    case FolderPreference: out = folders_.preference; break;
    default: out = WideString(); break;
    }
    return out;
}

WideString& DiagEnv::GetText(WideString& out, const WideString&, const WideString& id)
{
    out = id;
    return out;
}

ByteBlock& DiagEnv::GetResource(ByteBlock& out, const WideString&)
{
    out.Clear();
    return out;
}

DiagRobot::DiagRobot(Tesmar::Kavrilone::IEnv* env, HWND window) : Robot(env), window_(window)
{
    AddErrorHandler(&DiagRobot::OnError, this);
}

// Marks each error as handled and appends a copy to errors_.
void DiagRobot::OnError(void* context, Robot*, Tesmar::Kavrilone::LaunchError* error)
{
    error->handled = true;
    static_cast<DiagRobot*>(context)->errors_.push_back(*error);
}

// Takes arguments two at a time, starting at the index positional. A name without a leading "--",
// or a name with no value after it, marks the set invalid and stops parsing. For example, "--data
// X --seconds" is invalid.
DiagOptions::DiagOptions(const WideStringList& args, size_t positional)
{
    for (size_t i = positional; i < args.size(); i += 2) {
        if (args[i].Text()[0] != L'-' || args[i].Text()[1] != L'-' || i + 1 >= args.size()) {
            valid_ = false;
            return;
        }
        pairs_.emplace_back(args[i], args[i + 1]);
    }
}

bool DiagOptions::Has(const wchar_t* name) const
{
    for (const auto& pair : pairs_) {
        if (pair.first.Equals(name))
            return true;
    }
    return false;
}

// When a name appears twice, the first pair wins. An absent name gives an empty string, the same
// as an empty value.
WideString DiagOptions::Get(const wchar_t* name) const
{
    for (const auto& pair : pairs_) {
        if (pair.first.Equals(name))
            return pair.second;
    }
    return WideString();
}
