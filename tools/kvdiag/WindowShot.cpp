/*
 * Copies a window's client area into a GDI bitmap, wraps it as a GDI+ image and writes it as PNG,
 * returning whether the file was written. GDI+ is started and shut down within each call, and the
 * PNG encoder is found by MIME type.
 */
#include "WindowShot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace {

bool FindPngEncoder(CLSID& clsidOut)
{
    UINT count = 0;
    UINT size = 0;
    // The encoder list is one byte block holding count ImageCodecInfo records plus the strings
    // they point into, so the buffer is sized in bytes.
    if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (lstrcmpiW(encoders[i].MimeType, L"image/png") == 0) {
            clsidOut = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

} // namespace

bool SaveWindowShot(HWND window, const WideString& path)
{
    RECT area;
    // Client coordinates start at 0,0, so right and bottom are the width and height; an empty
    // client area gives no picture.
    if (!GetClientRect(window, &area) || area.right <= 0 || area.bottom <= 0)
        return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;

    bool saved = false;
    HDC screen = GetDC(window);
    HDC canvas = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right, area.bottom);
    HGDIOBJ old = SelectObject(canvas, bitmap);
    BitBlt(canvas, 0, 0, area.right, area.bottom, screen, 0, 0, SRCCOPY);
    // The bitmap is deselected before GDI+ wraps it, because GdipCreateBitmapFromHBITMAP must not
    // be given a bitmap still selected into a DC.
    SelectObject(canvas, old);
    Gdiplus::GpBitmap* picture = nullptr;
    CLSID png;
    if (FindPngEncoder(png)
        && Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &picture) == Gdiplus::Ok) {
        saved = Gdiplus::DllExports::GdipSaveImageToFile(picture, path.Text(), &png, nullptr) == Gdiplus::Ok;
        Gdiplus::DllExports::GdipDisposeImage(picture);
    }
    DeleteObject(bitmap);
    DeleteDC(canvas);
    ReleaseDC(window, screen);
    Gdiplus::GdiplusShutdown(token);
    return saved;
}
