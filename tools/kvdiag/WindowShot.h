#pragma once
// A picture of a window as it shows on screen, saved as PNG (GDI+).

#include <windows.h>

#include "WideString.h"

bool SaveWindowShot(HWND window, const WideString& path);
