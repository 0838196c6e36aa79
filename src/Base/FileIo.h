#pragma once
// Whole-file reads and writes with wide paths, and path joining.

#include <cstdint>

#include "ByteBuffer.h"
#include "WideString.h"

// Reads the whole file into block. True only when every byte of the file was
// read; files of 2 GiB or more are refused (false, block empty).
bool ReadWholeFile(const WideString& path, ByteBlock& block);

// Creates or truncates the file and writes length bytes in one call.
bool WriteWholeFile(const WideString& path, int32_t length, const void* bytes);

// Writes length bytes into a temporary file beside path and then moves it
// over path, so that neither a failed write nor a crash ever leaves a
// partial file under that name. False leaves an existing file untouched.
bool ReplaceWholeFile(const WideString& path, int32_t length, const void* bytes);

// folder + "\" + name within MAX_PATH units (PathAppendW). A result that does
// not fit gives an empty string rather than a cut path.
WideString JoinPath(const WideString& folder, const WideString& name);
