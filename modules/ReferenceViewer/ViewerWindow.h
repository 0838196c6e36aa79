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
    // Both post their work to the window's thread and return at once; with
    // wait they act on the window directly, which from another thread sends
    // it a message and waits for its thread to handle it.
    void Show(bool show, bool wait = false);
    // Fits the window to the parent's client area again.
    void Fit(bool wait = false);
    HWND Handle() const { return window_.load(); }

private:
    static bool EnsureClassRegistered();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND window);

    std::atomic<HWND> window_{nullptr};
    std::wstring name_;
    DWORD startTick_ = 0;
};
