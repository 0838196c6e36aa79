// kvdiag xml <in-file> <out-file>: loads a file into the XML tree and writes
// the tree back, as the program reads and writes its documents.
// kvdiag text <language> <ID> [--locale NAME]: the text GetText gives from
// the built-in tables (compiled into kvdiag from the program's resource
// script); an empty language means the locale's, which --locale sets.

#include <windows.h>

#include "Commands.h"
#include "FileIo.h"
#include "Output.h"
#include "TextTable.h"
#include "XDocument.h"

using namespace Tesmar;

namespace {

int64_t CountElements(const XContainer& container)
{
    int64_t count = 0;
    for (const XNode* child : container.Children()) {
        if (child->Kind() == NodeElement)
            count += 1 + CountElements(*static_cast<const XElement*>(child));
    }
    return count;
}

} // namespace

int RunXml(const WideStringList& args)
{
    if (args.size() != 2)
        return Fail(L"usage: kvdiag xml <in-file> <out-file>");
    XDocument document;
    if (!document.LoadFile(args[0]))
        return Fail(WideString(L"cannot load ").Concat(args[0])
                        .Concat(L": unreadable, not well-formed, or carrying a document type declaration"));
    const XElement* root = document.Root();
    PrintFact("root", root ? root->Name().LocalName() : WideString());
    PrintFact("namespace", root ? root->Name().NamespaceUri() : WideString());
    PrintFact("elements", CountElements(document));
    PrintFact("encoding", document.Declaration().encoding.value);
    if (!document.SaveFile(args[1]))
        return Fail(WideString(L"cannot write ").Concat(args[1]));
    ByteBlock written;
    ReadWholeFile(args[1], written);
    PrintFact("written", written.Length());
    return 0;
}

int RunText(const WideStringList& args)
{
    WideStringList positional;
    WideString locale;
    bool localeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].Equals(L"--locale")) {
            if (i + 1 >= args.size())
                return Fail(L"--locale needs a locale name");
            locale = args[++i];
            localeGiven = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return Fail(L"usage: kvdiag text <language> <ID> [--locale NAME] (\"\" for the locale's language)");
    Kavrilone::TextTable table(GetModuleHandleW(nullptr), [&] {
        return localeGiven ? locale : Kavrilone::TextTable::UserLocaleName();
    });
    WideString text;
    table.GetText(text, positional[0], positional[1]);
    PrintFact("language", table.Language());
    PrintFact("text", text);
    PrintFact("length", text.Length());
    return 0;
}
