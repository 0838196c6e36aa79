/*
 * Registers one window class per module and creates a child window that fills its parent and
 * paints a live test card. Create passes this object through CreateWindowExW's create parameters;
 * the window procedure keeps it as a window property and uses it for painting. A 100 ms timer
 * invalidates the window, and each WM_PAINT draws a whole frame off screen. The handle is held
 * atomically, so Show and Fit can read it from another thread, and Destroy takes it exactly once.
 */
#include "ViewerWindow.h"

#include <cwchar>

// The address of the linker's __ImageBase is this module's own base address, so the class and the
// window belong to this DLL rather than to the program that loaded it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

const wchar_t kClassName[] = L"KavriloneReferenceViewer";
const wchar_t kSelfProperty[] = L"SELF";
constexpr UINT_PTR kFrameTimer = 1;
// A private message in the WM_APP range, so Fit's resize runs inside the window procedure on the
// window's own thread.
constexpr UINT kFitMessage = WM_APP + 1;

HINSTANCE ModuleInstance()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

} // namespace

bool ViewerWindow::EnsureClassRegistered()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // A class that is already registered, for example by an earlier Create, is reused as it is.
    if (GetClassInfoExW(ModuleInstance(), kClassName, &windowClass))
        return true;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &ViewerWindow::WindowProcedure;
    windowClass.hInstance = ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    // Another thread may register the class between the query and this call; that case still
    // counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

namespace {

// The rectangle stays all zeros when GetClientRect fails, which gives a window of zero size.
RECT ParentArea(HWND parent)
{
    RECT area = {};
    GetClientRect(parent, &area);
    return area;
}

} // namespace

// Destroy takes the handle atomically, so running it here after an earlier Destroy does nothing.
ViewerWindow::~ViewerWindow()
{
    Destroy();
}

bool ViewerWindow::Create(HWND parent, const std::wstring& name, bool visible)
{
    if (!EnsureClassRegistered())
        return false;
    name_ = name;
    // Set before the window exists because Paint reads both values, and the uptime on the clock
    // counts from this tick.
    startTick_ = GetTickCount();
    const RECT area = ParentArea(parent);
    HWND window = CreateWindowExW(0, kClassName, L"Reference viewer",
                                  WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0), 0, 0,
                                  area.right - area.left, area.bottom - area.top, parent, nullptr,
                                  ModuleInstance(), this);
    if (!window)
        return false;
    // The handle is published only after creation succeeds; until then Show and Fit see null and
    // return.
    window_.store(window);
    // A 100 ms period gives ten frames a second; each tick only invalidates, and the drawing
    // happens in WM_PAINT.
    SetTimer(window, kFrameTimer, 100, nullptr);
    // Asks for the first frame now instead of after the first tick.
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void ViewerWindow::Destroy()
{
    // Only the caller that swaps out a non-null handle destroys the window. DestroyWindow works
    // only on the thread that created the window.
    HWND window = window_.exchange(nullptr);
    if (window)
        DestroyWindow(window);
}

void ViewerWindow::Show(bool show, bool wait)
{
    HWND window = window_.load();
    if (!window)
        return;
    if (wait)
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    else
        ShowWindowAsync(window, show ? SW_SHOW : SW_HIDE);
}

void ViewerWindow::Fit(bool wait)
{
    HWND window = window_.load();
    if (!window)
        return;
    if (wait)
        SendMessageW(window, kFitMessage, 0, 0);
    else
        PostMessageW(window, kFitMessage, 0, 0);
}

LRESULT CALLBACK ViewerWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries the create parameters. Messages that arrive
    // before it, and after WM_NCDESTROY, find no property and get a null self.
    if (message == WM_NCCREATE)
        SetPropW(window, kSelfProperty, reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    auto* self = static_cast<ViewerWindow*>(GetPropW(window, kSelfProperty));
    switch (message) {
    case WM_TIMER:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case kFitMessage: {
        const RECT area = ParentArea(GetParent(window));
        // Fills the parent's current client area; for example, an 800x600 parent gives a child at
        // (0,0) of 800x600, repainted at once.
        MoveWindow(window, 0, 0, area.right - area.left, area.bottom - area.top, TRUE);
        return 0;
    }
    // The background is reported as erased because Paint covers every pixel, and an erase would
    // flash between frames.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (self) {
            self->Paint(window);
            return 0;
        }
        break;
    // The timer and the property go at the last message; the break still passes it on to
    // DefWindowProcW.
    case WM_NCDESTROY:
        KillTimer(window, kFrameTimer);
        RemovePropW(window, kSelfProperty);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ViewerWindow::Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    // The size is clamped to at least 1x1 so that a zero-size window still gets a valid bitmap.
    const int width = area.right > 0 ? area.right : 1;
    const int height = area.bottom > 0 ? area.bottom : 1;

    // Drawn off screen, then copied: no flicker at ten frames a second.
    HDC canvas = CreateCompatibleDC(target);
    // The bitmap is made compatible with the screen DC; a bitmap made from the new memory DC would
    // be monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldBitmap = SelectObject(canvas, bitmap);

    static const COLORREF kBars[] = {RGB(192, 192, 192), RGB(192, 192, 0), RGB(0, 192, 192), RGB(0, 192, 0),
                                     RGB(192, 0, 192), RGB(192, 0, 0), RGB(0, 0, 192)};
    const int barCount = sizeof(kBars) / sizeof(kBars[0]);
    for (int i = 0; i < barCount; ++i) {
        // Seven bars share the width by integer division; a width of 700 gives bar i the span from
        // 100*i to 100*(i+1).
        RECT bar = {width * i / barCount, 0, width * (i + 1) / barCount, height * 2 / 3};
        HBRUSH brush = CreateSolidBrush(kBars[i]);
        FillRect(canvas, &bar, brush);
        DeleteObject(brush);
    }
    RECT lower = {0, height * 2 / 3, width, height};
    FillRect(canvas, &lower, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    // A white bar sweeps across once every four seconds: the picture is live.
    const DWORD elapsed = GetTickCount() - startTick_;
    // Sweep position = (elapsed mod 4000) * width / 4000; an elapsed time of 5000 ms at width 800
    // gives x = 200.
    const int sweep = static_cast<int>((elapsed % 4000) * static_cast<DWORD>(width) / 4000);
    // The +2 on both sides keeps the marker visible in very small windows.
    RECT marker = {sweep, height * 2 / 3, sweep + width / 40 + 2, height * 2 / 3 + height / 20 + 2};
    FillRect(canvas, &marker, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t clock[64];
    swprintf(clock, 64, L"%02u:%02u:%02u.%u   up %lu s", now.wHour, now.wMinute, now.wSecond,
             now.wMilliseconds / 100, static_cast<unsigned long>(elapsed / 1000));

    // A negative height selects the character height: height/14 with a minimum of 12, so a height
    // of 420 gives 30.
    HFONT font = CreateFontW(-(height / 14 > 12 ? height / 14 : 12), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(canvas, font);
    SetBkMode(canvas, TRANSPARENT);
    SetTextColor(canvas, RGB(255, 255, 255));
    RECT nameArea = {0, height * 2 / 3 + height / 20, width, height * 5 / 6};
    // DT_NOPREFIX shows an ampersand in the recorder's name literally instead of as an underline.
    DrawTextW(canvas, name_.c_str(), -1, &nameArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT clockArea = {0, height * 5 / 6, width, height};
    DrawTextW(canvas, clock, -1, &clockArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The original font and bitmap go back into the DC before their replacements are deleted,
    // because GDI objects still selected into a DC should not be deleted.
    SelectObject(canvas, oldFont);
    DeleteObject(font);

    BitBlt(target, 0, 0, width, height, canvas, 0, 0, SRCCOPY);
    SelectObject(canvas, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(canvas);
    EndPaint(window, &paint);
}
