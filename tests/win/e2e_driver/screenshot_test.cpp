// Screenshots of the Xvfb screen while the fixture shows: kept as artefacts,
// and sampled where the fixture's colours are known.
#include <gtest/gtest.h>

#include "tests/win/e2e_driver/fixture_run.h"

namespace pellmark::e2e {
namespace {

namespace fx = fixture;

TEST(Screenshot, SamplesTheTargetsColours) {
    FixtureRun run;
    HWND page = WaitForPage(run.Target(), run.Form(), fx::kFirstPage);
    const Screenshot shot = Screenshot::OfSettledScreen();
    EXPECT_EQ(shot.Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(shot.Height(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(shot.PixelOfWindow(run.Form(), 5, 5), ToRgb(fx::kFormColour));
    // One pixel left of the page still belongs to the form; together with the sample inside the
    // page below, this pins down the page's left edge.
    EXPECT_EQ(shot.PixelOfWindow(run.Form(), fx::kPageLeft - 1, fx::kPageTop), ToRgb(fx::kFormColour));
    EXPECT_EQ(shot.PixelOfWindow(page, 2, 2), ToRgb(GetSysColor(COLOR_BTNFACE)));
    // Columns run from 0 to Width() - 1, so Width() is the first one outside the picture.
    EXPECT_THROW(shot.Pixel(shot.Width(), 0), DriverError);

    // The next page shows where the first one was.
    PressButton(run.Target(), run.Form(), fx::kNext);
    HWND list = WaitForControlOfClass(run.Target(), WaitForPage(run.Target(), run.Form(), fx::kSecondPage),
                                      "SysListView32");
    const Screenshot next = Screenshot::OfSettledScreen();
    EXPECT_EQ(next.PixelOfWindow(run.Form(), 5, 5), ToRgb(fx::kFormColour));
    EXPECT_EQ(next.PixelOfWindow(list, 200, 190), ToRgb(GetSysColor(COLOR_WINDOW)));
}

TEST(Screenshot, IsKeptInTheArtefactsFolder) {
    FixtureRun run;
    const Screenshot shot = Screenshot::OfSettledScreen();
    const std::string png = shot.SaveArtefact("e2e_driver/fixture page1");
    // The slash becomes an underscore, so the name cannot point into a subfolder; the blank stays
    // and the extension is added.
    EXPECT_EQ(png, ArtefactsDir() + "\\e2e_driver_fixture page1.png");
    // These eight bytes are the signature that starts a PNG file.
    EXPECT_EQ(test::ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");

    const std::string bmp = ArtefactPath("fixture-page1.bmp");
    shot.SaveBmp(bmp);
    const std::string bytes = test::ReadFile(bmp);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // 54 bytes are the 14-byte file header and the 40-byte info header. At 4 bytes a pixel the
    // rows need no padding: 800 by 600 would give 1,920,054 bytes.
    EXPECT_EQ(bytes.size(), 54u + 4u * shot.Width() * shot.Height());
    DeleteFileA(bmp.c_str());
}

}  // namespace
}  // namespace pellmark::e2e
