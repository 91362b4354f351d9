/*
 * Loads GDI+ at run time and turns encoded picture bytes into 32-bit GDI bitmaps, one for each
 * frame. The constructor resolves the functions into a table and starts the library, Decode works
 * through that table, and the destructor shuts the library down. Decode wraps the bytes in a
 * stream, checks size and frame count before allocating bitmaps, reads the frame delays, then
 * draws each frame over the background colour. Transparency is therefore gone from the result.
 */
#include "win32/ui/gdiplus_session.h"

#include <objbase.h>

#include <memory>

#include "engine/ui/metrics.h"
#include "win32/ui/startup.h"

namespace pellmark::ui {
namespace {

// The few flat-API types, declared here so that no GDI+ header (and no import
// library) is needed.
using GpStatus = int;
constexpr GpStatus kOk = 0;
struct GpImage;
struct GpGraphics;
// Passed straight to the DLL, so the order and types of the fields must stay as GDI+ lays them
// out.
struct StartupInput {
    UINT32 version = 1;
    void* debugCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
struct PropertyItem {
    ULONG id;
    ULONG length;
    WORD type;
    void* value;
};
constexpr ULONG kPropertyTagFrameDelay = 0x5100;
// What one picture may hold once decoded: each frame is a GDI bitmap (a
// process has about 10,000 GDI objects) of width x height x 4 bytes.
constexpr UINT kMaxFrames = 1024;
// 256 MB for all frames together. A 1920 x 1080 frame takes 8,294,400 bytes, so 32 such frames fit
// and 33 are refused.
constexpr unsigned long long kMaxDecodedBytes = 256ull << 20;
// FrameDimensionTime, the dimension of an animation's frames.
constexpr GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

// A COM stream over a copy of the bytes.
struct StreamRelease {
    void operator()(IStream* stream) const { stream->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;

// Returns null on failure. Until the stream exists the memory is freed here; afterwards the stream
// owns it, as the TRUE says, and frees it at its last Release.
StreamPtr StreamOver(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return nullptr;
    if (void* data = GlobalLock(memory)) {
        if (!bytes.empty()) CopyMemory(data, bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        GlobalFree(memory);
        return nullptr;
    }
    return StreamPtr(stream);
}

}  // namespace

// Each signature and its WINAPI convention must match the export, since the compiler cannot check
// a pointer looked up by name.
struct GdiPlusSession::Api {
    GpStatus(WINAPI* startup)(ULONG_PTR*, const StartupInput*, void*);
    void(WINAPI* shutdown)(ULONG_PTR);
    GpStatus(WINAPI* loadFromStream)(IStream*, GpImage**);
    GpStatus(WINAPI* disposeImage)(GpImage*);
    GpStatus(WINAPI* width)(GpImage*, UINT*);
    GpStatus(WINAPI* height)(GpImage*, UINT*);
    GpStatus(WINAPI* frameCount)(GpImage*, const GUID*, UINT*);
    GpStatus(WINAPI* selectFrame)(GpImage*, const GUID*, UINT);
    GpStatus(WINAPI* propertySize)(GpImage*, ULONG, UINT*);
    GpStatus(WINAPI* property)(GpImage*, ULONG, UINT, PropertyItem*);
    GpStatus(WINAPI* graphicsFromHdc)(HDC, GpGraphics**);
    GpStatus(WINAPI* deleteGraphics)(GpGraphics*);
    GpStatus(WINAPI* drawImageRect)(GpGraphics*, GpImage*, INT, INT, INT, INT);
};

namespace {

// The type comes from the field passed in, so an export is always cast to the signature declared
// for it.
template <typename Function>
bool Resolve(const LoadedModule& module, Function& target, const char* name) {
    target = module.Find<Function>(name);
    return target != nullptr;
}

}  // namespace

GdiPlusSession::GdiPlusSession() : module_(LoadSystemLibrary("gdiplus.dll")), api_(std::make_unique<Api>()) {
    if (!module_) return;
    Api& api = *api_;
    // The chain stops at the first missing export, and then GDI+ is not started at all.
    const bool resolved = Resolve(module_, api.startup, "GdiplusStartup") && Resolve(module_, api.shutdown, "GdiplusShutdown") &&
               Resolve(module_, api.loadFromStream, "GdipLoadImageFromStream") &&
               Resolve(module_, api.disposeImage, "GdipDisposeImage") &&
               Resolve(module_, api.width, "GdipGetImageWidth") && Resolve(module_, api.height, "GdipGetImageHeight") &&
               Resolve(module_, api.frameCount, "GdipImageGetFrameCount") &&
               Resolve(module_, api.selectFrame, "GdipImageSelectActiveFrame") &&
               Resolve(module_, api.propertySize, "GdipGetPropertyItemSize") &&
               Resolve(module_, api.property, "GdipGetPropertyItem") &&
               Resolve(module_, api.graphicsFromHdc, "GdipCreateFromHDC") &&
               Resolve(module_, api.deleteGraphics, "GdipDeleteGraphics") &&
               Resolve(module_, api.drawImageRect, "GdipDrawImageRectI");
    if (!resolved) return;
    StartupInput input;
    // A zero token marks a failed start, so the destructor will not shut down what never ran.
    if (api_->startup(&token_, &input, nullptr) != kOk) token_ = 0;
}

GdiPlusSession::~GdiPlusSession() {
    // Members are destroyed after this body, so the function table and the module are still there
    // for the call.
    if (token_) api_->shutdown(token_);
}

// Returns a picture without frames when the bytes cannot be decoded or exceed the limits. If a
// later frame fails, the frames finished before it are kept, so count the frames rather than
// expect the number in the file.
DecodedPicture GdiPlusSession::Decode(const std::vector<std::uint8_t>& bytes, COLORREF background) const {
    DecodedPicture picture;
    if (!Ready()) return picture;
    StreamPtr stream = StreamOver(bytes);
    if (!stream) return picture;
    GpImage* raw = nullptr;
    if (api_->loadFromStream(stream.get(), &raw) != kOk || !raw) return picture;
    auto dispose = [this](GpImage* image) { api_->disposeImage(image); };
    // Declared after the stream and so disposed before it; GDI+ may read from the stream for as
    // long as the image lives.
    std::unique_ptr<GpImage, decltype(dispose)> image(raw, dispose);

    UINT width = 0, height = 0, frames = 0;
    api_->width(image.get(), &width);
    api_->height(image.get(), &height);
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return picture;
    // A still picture may have no time dimension; it then counts as one frame.
    if (api_->frameCount(image.get(), &kFrameDimensionTime, &frames) != kOk || frames == 0) frames = 1;
    // 4ull makes the product 64-bit: 16384 x 16384 x 4 bytes x 1024 frames is 2 to the power of
    // 40, far beyond 32 bits.
    if (frames > kMaxFrames || 4ull * width * height * frames > kMaxDecodedBytes) return picture;

    std::vector<std::uint32_t> delays;
    UINT propertyBytes = 0;
    if (api_->propertySize(image.get(), kPropertyTagFrameDelay, &propertyBytes) == kOk &&
        propertyBytes >= sizeof(PropertyItem)) {
        // The buffer holds the item and, behind it, the data that its value field points to, so it
        // must outlive the loop that reads the delays.
        std::vector<std::uint8_t> buffer(propertyBytes);
        auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
        if (api_->property(image.get(), kPropertyTagFrameDelay, propertyBytes, item) == kOk && item->value) {
            // The length is in bytes: 12 bytes give 3 delays.
            const size_t count = item->length / 4;
            const auto* values = static_cast<const std::uint8_t*>(item->value);
            for (size_t i = 0; i < count; ++i)  // 32-bit little-endian values, maybe unaligned
                delays.push_back(values[4 * i] | values[4 * i + 1] << 8 | values[4 * i + 2] << 16 |
                                 static_cast<std::uint32_t>(values[4 * i + 3]) << 24);
        }
    }

    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    WindowDc screen(nullptr);
    for (UINT frame = 0; frame < frames; ++frame) {
        // A single frame is already active, and selecting it by time could fail on a picture
        // without that dimension.
        if (frames > 1 && api_->selectFrame(image.get(), &kFrameDimensionTime, frame) != kOk) break;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        BitmapHandle bitmap(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap) break;
        MemoryDc dc(screen.Get());
        {
            // The inner scope puts the DC's old bitmap back before the new one is handed on, as a
            // bitmap can be selected into only one DC at a time.
            SelectedObject selected(dc.Get(), bitmap.Get());
            BrushHandle fill(CreateSolidBrush(background));
            RECT all{0, 0, picture.width, picture.height};
            // Filled first because GDI+ blends onto what is there; transparent pixels show this
            // colour.
            FillRect(dc.Get(), &all, fill.Get());
            GpGraphics* graphics = nullptr;
            if (api_->graphicsFromHdc(dc.Get(), &graphics) == kOk && graphics) {
                // The explicit size draws pixel for pixel; without it GDI+ would scale by the
                // picture's own resolution.
                api_->drawImageRect(graphics, image.get(), 0, 0, picture.width, picture.height);
                api_->deleteGraphics(graphics);
            }
        }
        DecodedFrame decoded;
        decoded.bitmap = std::move(bitmap);
        // A frame without a stored delay passes 0, leaving the choice to GifFrameDelayMs.
        decoded.delayMs = GifFrameDelayMs(frame < delays.size() ? delays[frame] : 0);
        picture.frames.push_back(std::move(decoded));
    }
    return picture;
}

}  // namespace pellmark::ui
