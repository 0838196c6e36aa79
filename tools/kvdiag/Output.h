#pragma once
// Console output of kvdiag: UTF-8 text on standard output, one "name: value"
// line per fact; failures as one line on standard error.

#include <cstdint>

#include "WideString.h"

void PrintLine(const WideString& text);
void PrintFact(const char* name, const WideString& value);
void PrintFact(const char* name, int64_t value);
// Prints "kvdiag: <reason>" on standard error and returns the exit code 1.
int Fail(const WideString& reason);
