#pragma once
// The program's data folders: under the user's application-data folder a
// root named by the program's fixed folder name, with module, package and
// preference folders; under the user's documents folder a folder named by
// the product with Record and Snapshot. Created when missing; creation
// failures are left for the file operations in them to report.

#include "WideString.h"

namespace Tesmar::Kavrilone {

struct DataFolders {
    WideString root;
    WideString module;
    WideString package;
    WideString preference;
    WideString documents;
    WideString record;
    WideString snapshot;
    WideString preferenceFile;

    // applicationDataRoot: where the root goes; empty means the user's
    // application-data folder (CSIDL_APPDATA) joined with kDataFolderName.
    // documentsRoot: likewise for the documents (CSIDL_PERSONAL joined with
    // productName).
    static DataFolders Create(const WideString& productName, const WideString& preferenceFileName,
                              const WideString& applicationDataRoot = WideString(),
                              const WideString& documentsRoot = WideString());
};

extern const wchar_t* const kDataFolderName;

} // namespace Tesmar::Kavrilone
