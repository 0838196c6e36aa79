#pragma once
// Reads the version resource of an executable file.

#include <cstdint>

#include "WideString.h"

struct FileVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;
};

// The four numbers of the fixed file information; all 0 when any step fails.
FileVersion ReadFileVersion(const WideString& path);

// The OriginalFilename string of block 000904b0 (language 0x0009, code
// page 1200); empty when any step fails.
WideString ReadOriginalFileName(const WideString& path);

// The path of the given module (null: the program), or empty.
WideString GetModulePath(void* module);
