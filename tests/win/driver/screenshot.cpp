/*
 * Copies the whole virtual screen into a vector of pixels, samples colours from it and saves it as
 * PNG or BMP. Each capture goes through OfScreenWhen, which blits from the screen DC into a DIB
 * section and then takes the pixels over, so a finished Screenshot holds no GDI objects. Shot
 * coordinates start at the virtual screen's top-left corner, and the window functions subtract
 * that origin from screen coordinates. SaveArtefact tries GDI+ first and falls back to the plain
 * BMP writer.
 */
#include "tests/win/driver/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "tests/win/driver/artefacts.h"
#include "tests/win/driver/system_error.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

namespace {

// GDI objects of one capture, released in reverse order.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {
        if (!dc_) throw DriverError("cannot get the screen DC: " + LastErrorText());
    }
    ~ScreenDc() { ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

class MemoryDc {
public:
    explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {
        if (!dc_) throw DriverError("cannot create a memory DC: " + LastErrorText());
    }
    ~MemoryDc() {
        if (old_) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return dc_; }
    void Select(HGDIOBJ object) {
        HGDIOBJ previous = SelectObject(dc_, object);
        // Only the first object displaced is kept: that is the DC's own, however many are selected
        // after it.
        if (!old_) old_ = previous;
    }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

class DibSection {
public:
    DibSection(HDC dc, int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (!bitmap_) throw DriverError("cannot create a DIB section for the screenshot: " + LastErrorText());
    }
    ~DibSection() { DeleteObject(bitmap_); }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;
    HBITMAP Get() const { return bitmap_; }
    // The memory belongs to the bitmap, so the pointer is good only while this object lives.
    const std::uint32_t* Bits() const { return static_cast<const std::uint32_t*>(bits_); }

private:
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
};

// The few GDI+ flat functions a PNG needs, from gdiplus.dll loaded here so
// that programs using the driver do not import it.
class GdiPlus {
public:
    GdiPlus() {
        // Only the system folder is searched, so a gdiplus.dll beside the program or in the
        // current folder is not picked up.
        module_ = LoadLibraryExA("gdiplus.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module_) throw DriverError("cannot load gdiplus.dll: " + LastErrorText());
        startup_ = Function<Startup>("GdiplusStartup");
        shutdown_ = Function<Shutdown>("GdiplusShutdown");
        createBitmap = Function<CreateBitmap>("GdipCreateBitmapFromScan0");
        saveImage = Function<SaveImage>("GdipSaveImageToFile");
        disposeImage = Function<DisposeImage>("GdipDisposeImage");
        StartupInput input;
        // The destructor does not run when a constructor throws, so each failure after the load
        // must free the module itself, here and in Function.
        if (startup_(&token_, &input, nullptr) != 0) {
            FreeLibrary(module_);
            throw DriverError("GDI+ did not start");
        }
    }
    ~GdiPlus() {
        shutdown_(token_);
        FreeLibrary(module_);
    }
    GdiPlus(const GdiPlus&) = delete;
    GdiPlus& operator=(const GdiPlus&) = delete;

    // Handed to GdiplusStartup by pointer, so the order and types of the fields must stay as GDI+
    // lays them out.
    struct StartupInput {
        UINT32 version = 1;
        void* debugCallback = nullptr;
        BOOL suppressBackgroundThread = FALSE;
        BOOL suppressExternalCodecs = FALSE;
    };
    using Startup = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
    using Shutdown = void(WINAPI*)(ULONG_PTR);
    using CreateBitmap = int(WINAPI*)(INT, INT, INT, INT, BYTE*, void**);
    using SaveImage = int(WINAPI*)(void*, const WCHAR*, const CLSID*, const void*);
    using DisposeImage = int(WINAPI*)(void*);

    CreateBitmap createBitmap = nullptr;
    SaveImage saveImage = nullptr;
    DisposeImage disposeImage = nullptr;

private:
    template <class F>
    F Function(const char* name) {
        // Needs module_ to be loaded already. A missing function ends the construction, so a
        // finished object has all its pointers set.
        if (auto address = GetProcAddress(module_, name)) return reinterpret_cast<F>(address);
        FreeLibrary(module_);
        throw DriverError(std::string("gdiplus.dll has no ") + name);
    }

    HMODULE module_ = nullptr;
    ULONG_PTR token_ = 0;
    Startup startup_ = nullptr;
    Shutdown shutdown_ = nullptr;
};

constexpr INT kPixelFormat32bppRGB = 0x00022009;
constexpr CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

std::wstring Wide(const std::string& text) {
    // The extra character is for the terminator, which the call writes and counts because it is
    // given -1: "a.png" needs 6 and is then cut to 5. A failed conversion gives an empty string.
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Rgb colour) {
    char text[16];
    // Two hex digits per channel with leading zeros, so 255, 128, 0 prints as #FF8000.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return out << text;
}

Screenshot Screenshot::OfScreen() {
    return OfScreenWhen([] {});
}

Screenshot Screenshot::OfScreenWhen(const std::function<void()>& event) {
    // The virtual screen spans all monitors, and its corner is negative when one lies left of or
    // above the primary.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    Screenshot shot(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    if (shot.width_ <= 0 || shot.height_ <= 0) throw DriverError("the screen has no size");
    ScreenDc screen;
    MemoryDc memory(screen.Get());
    DibSection dib(screen.Get(), shot.width_, shot.height_);
    memory.Select(dib.Get());
    // The DCs and the bitmap are ready by now, so only the copy separates the event from the
    // picture. If event throws, no shot is made and the exception goes on to the caller.
    event();
    if (!BitBlt(memory.Get(), 0, 0, shot.width_, shot.height_, screen.Get(), left, top, SRCCOPY | CAPTUREBLT))
        throw DriverError("cannot copy the screen: " + LastErrorText());
    // GDI may batch its calls, so the blit must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    // Rows of 32-bit pixels have no padding, so one index serves both buffers. The mask clears the
    // unused top byte, which could otherwise make equal pictures compare unequal.
    for (size_t i = 0; i < shot.pixels_.size(); ++i) shot.pixels_[i] = dib.Bits()[i] & 0x00FFFFFFu;
    return shot;
}

Screenshot Screenshot::OfSettledScreen(Milliseconds timeout) {
    constexpr DWORD kSettleMs = 100;
    Screenshot last = OfScreen();
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        Sleep(kSettleMs);
        Screenshot now = OfScreen();
        // Compared before the deadline is checked, so even a timeout of 0 allows one comparison.
        // Success takes at least the 100 ms between two copies.
        if (now == last) return now;
        if (GetTickCount64() >= deadline) ThrowTimeout("the screen to stop changing", timeout);
        last = std::move(now);
    }
}

// x and y index the shot from its own top-left corner; see PixelOfWindow for the step from screen
// coordinates.
Rgb Screenshot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw DriverError("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is outside the " +
                          std::to_string(width_) + "x" + std::to_string(height_) + " screenshot");
    // The row is widened to size_t before the multiplication, so the index is not computed in int.
    const std::uint32_t value = pixels_[size_t(y) * width_ + x];
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

Rgb Screenshot::PixelOfWindow(HWND window, int x, int y) const {
    POINT point{x, y};
    if (!ClientToScreen(window, &point)) throw DriverError("cannot place a point of a window that is gone");
    // With a virtual screen starting at -1920, screen x -1900 is column 20 of the shot. The origin
    // is read now, so the monitors must be arranged as they were when the shot was taken.
    return Pixel(point.x - GetSystemMetrics(SM_XVIRTUALSCREEN), point.y - GetSystemMetrics(SM_YVIRTUALSCREEN));
}

Rgb Screenshot::MostCommonColourOf(HWND window, const std::vector<RECT>& leaveOut) const {
    RECT rect;
    if (!GetWindowRect(window, &rect)) throw DriverError("cannot place a window that is gone");
    const int originX = GetSystemMetrics(SM_XVIRTUALSCREEN), originY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // Cut to the shot, so a window partly off the screen is judged by the part that shows.
    const int left = std::max<int>(rect.left - originX, 0), top = std::max<int>(rect.top - originY, 0);
    const int right = std::min<int>(rect.right - originX, width_), bottom = std::min<int>(rect.bottom - originY, height_);
    std::unordered_map<std::uint32_t, int> counts;
    std::uint32_t best = 0;
    int bestCount = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Back to screen coordinates, in which leaveOut is given. PtInRect leaves out a
            // rectangle's right and bottom edges.
            const POINT point{x + originX, y + originY};
            if (std::any_of(leaveOut.begin(), leaveOut.end(), [&](const RECT& r) { return PtInRect(&r, point); }))
                continue;
            const std::uint32_t value = pixels_[size_t(y) * width_ + x];
            // Only a higher count replaces the best, so among equals the colour that reached the
            // count first stays: in the order A B B A, B gets to 2 first and wins.
            if (++counts[value] > bestCount) {
                bestCount = counts[value];
                best = value;
            }
        }
    // No pixel was counted: the window misses the shot, has no area, or is wholly covered by
    // leaveOut.
    if (bestCount == 0) throw DriverError("the window lies outside the screenshot");
    return {static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
            static_cast<std::uint8_t>(best)};
}

void Screenshot::SaveBmp(const std::string& path) const {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width_;
    // A negative height marks the rows as top-down, the order pixels_ has, so they can be written
    // as they are.
    info.biHeight = -height_;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD pixelBytes = static_cast<DWORD>(pixels_.size() * sizeof pixels_[0]);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixelBytes;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels_.data()), pixelBytes);
    // One check covers all: a failed open or write leaves the stream in a failed state, and flush
    // reports it.
    if (!out.flush()) throw DriverError("cannot write the screenshot " + path);
}

void Screenshot::SavePng(const std::string& path) const {
    // Declared first so that it goes last: GDI+ must still be running when the bitmap is disposed
    // of.
    GdiPlus gdiplus;
    void* bitmap = nullptr;
    std::vector<std::uint32_t> rows = pixels_;  // GDI+ may write into the buffer it is given
    // The bitmap uses rows in place instead of copying it, so rows must outlive it. A row is
    // width_ * 4 bytes.
    if (gdiplus.createBitmap(width_, height_, width_ * 4, kPixelFormat32bppRGB, reinterpret_cast<BYTE*>(rows.data()),
                             &bitmap) != 0)
        throw DriverError("GDI+ cannot make a bitmap of the screenshot");
    // The status is kept rather than thrown at once, so the bitmap is disposed of on failure too.
    const int status = gdiplus.saveImage(bitmap, Wide(path).c_str(), &kPngEncoder, nullptr);
    gdiplus.disposeImage(bitmap);
    if (status != 0) throw DriverError("cannot write the screenshot " + path + " (GDI+ status " +
                                       std::to_string(status) + ")");
}

std::string Screenshot::SaveArtefact(const std::string& name) const {
    const std::string stem = ArtefactPath(name);
    try {
        SavePng(stem + ".png");
        return stem + ".png";
    } catch (const DriverError&) {
        SaveBmp(stem + ".bmp");
        return stem + ".bmp";
    }
}

}  // namespace pellmark::e2e
