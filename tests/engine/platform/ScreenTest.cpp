/*
 * Checks how Screen fits the 720 x 1280 design canvas into a window and how size and safe-area
 * options are parsed. The screen tests set insets, if any, before calling Resize. Scale, viewport
 * and safe area are read only afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"

using namespace engine;
using namespace engine::platform;

namespace {

TEST(Screen, LetterboxesTheDesignCanvasAndMapsPointsBothWays) {
    App app;
    Screen& s = Screen::Current();
    s.Resize(450, 800);  // the default window: exactly the design aspect
    EXPECT_FLOAT_EQ(s.scale, 0.625f);
    EXPECT_FLOAT_EQ(s.viewport.x, 0);
    // Height is the tighter fit: 800 / 1280 = 0.625, so the canvas is 720 * 0.625 = 450 wide and
    // each bar is (1000 - 450) / 2 = 275.
    s.Resize(1000, 800);  // too wide: bars left and right
    EXPECT_FLOAT_EQ(s.scale, 0.625f);
    EXPECT_FLOAT_EQ(s.viewport.x, 275);
    EXPECT_EQ(s.width(), 450);
    EXPECT_EQ(s.height(), 800);
    // Window top-left of the canvas is the design top-left (0, 1280); y flips.
    Vec2 d = s.WindowToDesign({275, 0});
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FLOAT_EQ(d.y, 1280);
    d = s.WindowToDesign({275 + 225, 400});
    EXPECT_FLOAT_EQ(d.x, 360);
    EXPECT_FLOAT_EQ(d.y, 640);
    Vec2 w = s.DesignToWindow({100, 200});
    Vec2 back = s.WindowToDesign(w);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 200, 1e-3);
}

TEST(Screen, SafeAreaInsetsShrinkTheUsableArea) {
    App app;
    Screen& s = Screen::Current();
    s.insetTop = 80;
    s.insetBottom = 40;
    // At scale 1 the height left is 1280 - 80 - 40 = 1160; y is 80 from the top but 40 from the
    // bottom.
    s.Resize(720, 1280);
    EXPECT_FLOAT_EQ(s.safeArea.y, 80);
    EXPECT_FLOAT_EQ(s.safeArea.h, 1160);
    PixelRectF bl = s.SafeAreaBottomLeft();
    EXPECT_FLOAT_EQ(bl.y, 40);
    EXPECT_FLOAT_EQ(bl.h, 1160);
    s.insetTop = 5000;  // absurd insets never give a negative area
    s.Resize(720, 1280);
    EXPECT_GE(s.safeArea.h, 0);
}

TEST(PlatformOptions, WindowSizeAndSafeAreaParsing) {
    EXPECT_EQ(ParseWindowSize("450x800"), std::make_pair(450, 800));
    EXPECT_EQ(ParseWindowSize("1080X1920"), std::make_pair(1080, 1920));
    for (const char* bad :
         {"", "450", "x800", "450x", "0x800", "-4x8", "450x800x2", "4a0x800", "99999x1"})
        EXPECT_FALSE(ParseWindowSize(bad)) << bad;

    // A lone number is the top inset; otherwise exactly four are needed.
    EXPECT_EQ(ParseSafeArea("88"), (std::array<float, 4>{0, 88, 0, 0}));
    EXPECT_EQ(ParseSafeArea("1,2,3,4.5"), (std::array<float, 4>{1, 2, 3, 4.5f}));
    for (const char* bad : {"", "a", "1,2", "1,2,3", "1,,2,3", "-1", "1,2,3,4,5", "700", "nan"})
        EXPECT_FALSE(ParseSafeArea(bad)) << bad;
}

}  // namespace
