// Still and animated pictures, and GDI+ loaded from System32 at run time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/win/support/gif_maker.h"
#include "tests/win/support/scratch.h"
#include "tests/win/ui/sample_form.h"
#include "win32/ui/animated_image.h"
#include "win32/ui/image.h"
#include "win32/ui/startup.h"

namespace pellmark::test {
namespace {

// A 2 x 2 24-bit BMP: bottom-left pixel `corner`, the others `fill`.
std::string MakeBmp(COLORREF corner, COLORREF fill) {
    Bytes bmp = {'B', 'M'};
    auto put32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The whole size: 14 bytes of file header, 40 of info header and two rows of 8 make 70, with
    // the pixels starting at 14 + 40 = 54.
    put32(70);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    PutWord(bmp, 1);
    PutWord(bmp, 24);
    // Compression, image size, both resolutions and both colour counts; zero is allowed for each
    // in an uncompressed 24-bit picture.
    for (int i = 0; i < 6; ++i) put32(0);
    // A BMP stores blue first, the reverse of the order in RGB().
    auto pixel = [&bmp](COLORREF c) { bmp.insert(bmp.end(), {GetBValue(c), GetGValue(c), GetRValue(c)}); };
    pixel(corner);  // rows bottom-up, each padded to four bytes
    pixel(fill);
    // Two pixels take 6 bytes, so 2 more fill the row up to 8.
    bmp.insert(bmp.end(), {0, 0});
    pixel(fill);
    pixel(fill);
    bmp.insert(bmp.end(), {0, 0});
    return std::string(bmp.begin(), bmp.end());
}

// Paints with `paint` into a white 32-bit bitmap and returns the pixel at x, y.
template <typename Paint>
COLORREF PixelAfter(Paint paint, int width, int height, int x, int y) {
    ui::WindowDc screen(nullptr);
    ui::MemoryDc dc(screen.Get());
    // Made to match the screen, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // one made to match it would lose the colours.
    ui::BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    ui::SelectedObject selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, width, height};
    // Whatever `paint` leaves alone reads back as white, which is how a transparent pixel is
    // recognised.
    FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paint(dc.Get());
    return GetPixel(dc.Get(), x, y);
}

TEST(AnimatedImage, DecodesEveryFrameWithItsDelayAndAdvancesOnItsTimer) {
    ui::Application app;
    SampleForm sample;
    ui::AnimatedImage gif(sample.first, 300, 4, 10, 10);
    // Colour indices 0 and 1 give a red and then a blue frame; a delay of 2 hundredths is the 20
    // ms expected below.
    ASSERT_TRUE(gif.LoadFromMemory(MakeGif(4, {0, 1}, 2)));
    ASSERT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(gif.FrameDelayMs(0), 20);
    EXPECT_EQ(gif.FrameDelayMs(1), 20);
    EXPECT_EQ(gif.WidthPixels(), 4);  // sized to the picture
    auto frameColour = [&gif] { return PixelAfter([&gif](HDC dc) { gif.PaintFrame(dc); }, 4, 4, 1, 1); };
    EXPECT_EQ(frameColour(), RGB(255, 0, 0));

    sample.form.Show();
    gif.Start();
    ASSERT_TRUE(PumpUntil(app, [&] { return gif.CurrentFrame() == 1; })) << "no second frame";
    EXPECT_EQ(frameColour(), RGB(0, 0, 255));
    ASSERT_TRUE(PumpUntil(app, [&] { return gif.CurrentFrame() == 0; })) << "the animation does not loop";
    gif.Stop();
    const int stoppedAt = gif.CurrentFrame();
    // Three frame delays of 20 ms, enough for a timer still running to move on.
    PumpUntil(app, [] { return false; }, 60);
    EXPECT_EQ(gif.CurrentFrame(), stoppedAt);
}

TEST(AnimatedImage, RefusesWhatIsNotAPicture) {
    ui::Application app;
    SampleForm sample;
    ui::AnimatedImage gif(sample.first, 0, 0, 10, 10);
    const Bytes gifBytes = MakeGif(4, {0, 1}, 2);
    // In turn: nothing, half a signature, a GIF cut off after its 6-byte signature and 7-byte
    // screen descriptor, before the colour table, and bytes with no signature at all.
    const Bytes cases[] = {{}, {'G', 'I', 'F'}, Bytes(gifBytes.begin(), gifBytes.begin() + 13), Bytes(100, 0xAB)};
    for (const Bytes& bytes : cases) {
        EXPECT_FALSE(gif.LoadFromMemory(bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(gif.FrameCount(), 0);
    }
    EXPECT_FALSE(gif.LoadFromFile("C:\\no such folder\\logo.gif"));
    gif.Start();  // nothing to animate: harmless
    app.ProcessMessages();
}

// A file is read whole and decoded as the same bytes from memory; a file that
// cannot be read, or is empty, leaves no picture behind.
TEST(AnimatedImage, LoadsAFileAndDropsThePictureWhenTheNextFileFails) {
    ui::Application app;
    ScratchDir dir;
    const Bytes gifBytes = MakeGif(4, {0, 1}, 2);
    // Built from iterators because the GIF contains zero bytes, at which a C string would end.
    WriteFile(dir / "logo.gif", std::string(gifBytes.begin(), gifBytes.end()));
    WriteFile(dir / "empty.gif", "");
    SampleForm sample;
    ui::AnimatedImage gif(sample.first, 0, 0, 10, 10);
    for (const char* refused : {"empty.gif", "missing.gif"}) {
        // Loaded anew in each round, so the count of 0 at its end comes from this round's failure
        // and not from the one before.
        ASSERT_TRUE(gif.LoadFromFile(dir / "logo.gif"));
        EXPECT_EQ(gif.FrameCount(), 2);
        EXPECT_FALSE(gif.LoadFromFile(dir / refused)) << refused;
        EXPECT_EQ(gif.FrameCount(), 0) << refused;
    }
}

TEST(AnimatedImage, RefusesAnimationsTooBigToHold) {
    ui::Application app;
    SampleForm sample;
    ui::AnimatedImage gif(sample.first, 0, 0, 10, 10);
    ASSERT_TRUE(gif.LoadFromMemory(MakeGif(1, {0, 1}, 5)));
    // At one pixel a frame the picture area is tiny, so it is the number of frames that has to be
    // refused.
    EXPECT_FALSE(gif.LoadFromMemory(MakeGif(1, std::vector<int>(1025, 2), 5)));
    EXPECT_EQ(gif.FrameCount(), 0);  // the earlier picture is gone too
}

TEST(Image, LoadsABmpAtItsSizeAndLeavesItsCornerColourOutWhenTransparent) {
    ui::Application app;
    ScratchDir dir;
    WriteFile(dir / "logo.bmp", MakeBmp(RGB(255, 0, 255), RGB(0, 128, 0)));
    SampleForm sample;
    ui::Image image(sample.first, 0, 0, 50, 50);
    ASSERT_TRUE(image.LoadFromFile(dir / "logo.bmp"));
    EXPECT_EQ(image.WidthPixels(), 2);
    EXPECT_EQ(image.HeightPixels(), 2);
    auto pixel = [&image](int x, int y) { return PixelAfter([&image](HDC dc) { image.PaintPicture(dc); }, 2, 2, x, y); };
    // The file's first pixel is the bottom-left one, and y counts downwards here, so it is found
    // at (0, 1).
    EXPECT_EQ(pixel(0, 1), RGB(255, 0, 255));
    EXPECT_EQ(pixel(1, 0), RGB(0, 128, 0));
    image.SetTransparent(true);
    EXPECT_EQ(pixel(0, 1), RGB(255, 255, 255));  // the white below shows through
    EXPECT_EQ(pixel(1, 1), RGB(0, 128, 0));

    EXPECT_FALSE(image.LoadFromFile(dir / "missing.bmp"));
    EXPECT_FALSE(image.HasPicture());
    // Begins with the right two letters, so a check of the signature alone would not refuse it.
    WriteFile(dir / "junk.bmp", "BM not a bitmap");
    EXPECT_FALSE(image.LoadFromFile(dir / "junk.bmp"));
}

TEST(Startup, SystemDllsComeFromSystem32EvenWithAPlantedCopyInTheCurrentFolder) {
    ScratchDir dir;
    // Not a loadable module: if the search picked this copy, the load would fail and `module`
    // would be null.
    WriteFile(dir / "gdiplus.dll", "MZ planted");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(dir.Path().c_str());
    EXPECT_TRUE(ui::RestrictDllSearchToSystem32());
    HMODULE module = ui::LoadSystemLibrary("gdiplus.dll");
    // Put back before the first ASSERT, which may leave the test early. A process's current folder
    // cannot be removed either, so ScratchDir could not clean up.
    SetCurrentDirectoryA(previous);
    ASSERT_NE(module, nullptr);
    char path[MAX_PATH];
    GetModuleFileNameA(module, path, MAX_PATH);
    CharLowerA(path);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    CharLowerA(system);
    // rfind from position 0 can match only at the start, so this asks whether the path begins with
    // the system folder; both were lower-cased because Windows may spell them differently.
    EXPECT_EQ(std::string(path).rfind(system, 0), 0u) << path;
    FreeLibrary(module);
}

}  // namespace
}  // namespace pellmark::test
