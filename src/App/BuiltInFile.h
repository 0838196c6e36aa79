#pragma once
// Built-in files: resources of type "FILE" in a module, found by name
// without regard to case (the text tables, the splash picture).

#include <windows.h>

#include "ByteBuffer.h"
#include "WideString.h"

namespace Tesmar::Kavrilone {

// out holds a copy of the file's bytes (two zero bytes behind them), or is
// empty when the module has no such file. Returns out.
ByteBlock& ReadBuiltInFile(HMODULE module, const WideString& name, ByteBlock& out);

} // namespace Tesmar::Kavrilone
