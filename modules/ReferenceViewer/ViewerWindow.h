#pragma once
// The reference viewer's picture: a child window of the launcher window that
// shows a moving test card (colour bars, a sweeping bar, the recorder's name
// and a running clock), repainted ten times a second. Created and driven on
// the thread that runs the module; Show and Fit may be called from any thread.

#include <windows.h>

#include <atomic>
#include <string>

class ViewerWindow {
public:
    ViewerWindow() = default;
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Creates the window over the parent's client area.
    bool Create(HWND parent, const std::wstring& name, bool visible);
    void Destroy();
    void Show(bool show);
    // Fits the window to the parent's client area again.
    void Fit();
    HWND Handle() const { return window_.load(); }

private:
    static bool EnsureClassRegistered();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND window);

    std::atomic<HWND> window_{nullptr};
    std::wstring name_;
    DWORD startTick_ = 0;
};
