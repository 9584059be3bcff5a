/*
 * Checks how ScreenSizeManager derives canvas sizes and the stretch direction from device metrics,
 * and how ScreenFit then scales or resizes a widget; the last tests cover the screen setting and a
 * manager that is never given metrics. The fixture tests hand Init an ideal size and made-up
 * metrics, then compare the results with numbers worked out by hand. Init has to run before a
 * ScreenFit is added, because the component fits as soon as it is created.
 */
#include "_Base/ScreenFit/ScreenFit.h"

#include <gtest/gtest.h>

#include "_Base/ScreenFit/ScreenSizeManager.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "support/TestKit.h"

using BaseFramework::FitType;
using BaseFramework::ScreenFit;
using BaseFramework::ScreenMetrics;
using BaseFramework::ScreenOrientation;
using BaseFramework::ScreenSizeManager;
using BaseFramework::StretchType;
using engine::Vec2;

namespace {

constexpr Vec2 kIdeal{720, 1280};

ScreenMetrics Device(Vec2 size, Vec2 safe, ScreenOrientation o = ScreenOrientation::Portrait) {
    ScreenMetrics m;
    m.size = size;
    m.safeArea = safe;
    m.orientation = o;
    return m;
}

// Canvas sizes come from divisions such as 1536 / 720 that floats cannot hold exactly, hence the
// tolerance of 0.001.
void ExpectVec(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

// Members are built in order, so the App exists before the manager is fetched. GoogleTest makes a
// new fixture for each test, and the tests count on a new App starting unmeasured, since Init
// keeps the first facts it gets.
class ScreenFitTest : public ::testing::Test {
  protected:
    engine::App app;
    ScreenSizeManager& screen = ScreenSizeManager::instance();
};

TEST_F(ScreenFitTest, TallPortraitPhoneMatchedByWidth) {
    screen.Init(kIdeal, 0, Device({1080, 2340}, {1080, 2340}));
    ExpectVec(screen.GetIdealSize(), {720, 1280});
    // 1080 / 720 = 1.5 device pixels make one canvas unit, so 2340 pixels are 1560 units.
    ExpectVec(screen.GetCanvasSize(), {720, 1560});
    ExpectVec(screen.GetCanvasRealSize(), {720, 1560});
    // Ratios are width by height: 720 / 1560 = 0.46 against 720 / 1280 = 0.56.
    EXPECT_LT(screen.GetCanvasRealRatio(), screen.GetIdealRatio());
    EXPECT_EQ(screen.GetStretchType(), StretchType::Width);
    EXPECT_FALSE(screen.IsSpecificScreen());
    EXPECT_TRUE(screen.ShouldFix());

    auto* widget = engine::GameObject::Create("Panel");
    // A scale other than 1 is set before the fit, so a fit that overwrote the scale instead of
    // multiplying it would show.
    widget->transform().SetLocalScale({2, 2, 1});
    auto* fit = widget->AddComponent<ScreenFit>();  // fits when created
    EXPECT_FLOAT_EQ(fit->matchWidthOrHeight, 0.0f);
    EXPECT_FLOAT_EQ(fit->lastFactor(), 1.0f);
    EXPECT_EQ(widget->transform().localScale(), (engine::Vec3{2, 2, 1}));
}

TEST_F(ScreenFitTest, SafeAreaCutShrinksTheUsableCanvas) {
    screen.Init(kIdeal, 0, Device({1080, 2340}, {1080, 2160}));
    EXPECT_TRUE(screen.IsSpecificScreen());
    // The safe area lacks 180 pixels of height, 180 / 1.5 = 120 units. The usable canvas drops
    // from 1560 to 1440 units, while the full canvas size keeps its 1560.
    ExpectVec(screen.GetSpecificOffset(), {0, 120});
    ExpectVec(screen.GetCanvasRealSize(), {720, 1440});
    ExpectVec(screen.GetCanvasSize(), {720, 1560});
    // Measured once: later calls with other facts change nothing.
    screen.Init(kIdeal, 1, Device({100, 100}, {100, 100}));
    ExpectVec(screen.GetCanvasRealSize(), {720, 1440});
}

TEST_F(ScreenFitTest, LandscapeSwapsTheIdealSize) {
    screen.Init(kIdeal, 0, Device({2340, 1080}, {2340, 1080}, ScreenOrientation::LandscapeLeft));
    EXPECT_TRUE(screen.IsLandscape());
    ExpectVec(screen.GetIdealSize(), {1280, 720});
    // The device has 2340 / 1080 = 2.17 against this 1.78. Being wider than the ideal means Width
    // in landscape, whereas in portrait it means Height, as the tablet test shows.
    EXPECT_NEAR(screen.GetIdealRatio(), 1280.0f / 720.0f, 1e-5f);
    // Wider than the ideal proportion in landscape: stretched in width.
    EXPECT_EQ(screen.GetStretchType(), StretchType::Width);
}

TEST_F(ScreenFitTest, WideScreenStretchesInHeightAndWidgetsFollow) {
    // A tablet, 3:4: relatively wider than 9:16.
    screen.Init(kIdeal, 0, Device({1536, 2048}, {1536, 2048}));
    EXPECT_EQ(screen.GetStretchType(), StretchType::Height);
    // e = 1536 / 720; canvas = 720 x 960; c at match 1 = 960 / 1280 = 0.75.
    ExpectVec(screen.GetCanvasRealSize(), {720, 960});

    // The factor is 0.75 throughout; the type decides whether it goes to the scale or the size,
    // and on which axis. ChangeSize, for example, turns 200 x 100 into 150 x 75. Both scale and
    // size are checked, so a change to the wrong one fails too.
    struct Case {
        FitType type;
        engine::Vec3 scale;
        Vec2 size;
    };
    const Case cases[] = {
        {FitType::ChangeScale, {0.75f, 0.75f, 0.75f}, {200, 100}},
        {FitType::WidthScale, {0.75f, 1, 1}, {200, 100}},
        {FitType::HeightScale, {1, 0.75f, 1}, {200, 100}},
        {FitType::ChangeSize, {1, 1, 1}, {150, 75}},
        {FitType::WidthSize, {1, 1, 1}, {150, 100}},
        {FitType::HeightSize, {1, 1, 1}, {200, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto* widget = engine::GameObject::Create("W");
        auto* rect = widget->AddComponent<engine::ui::RectTransform>();
        rect->SetSizeDelta({200, 100});
        auto* fit = widget->AddComponent<ScreenFit>();
        fit->fitType = c.type;
        // Undoes whatever the creation fit changed; otherwise the factor could count twice, 0.75 x
        // 0.75 = 0.5625.
        widget->transform().SetLocalScale({1, 1, 1});
        rect->SetSizeDelta({200, 100});
        fit->Fit();  // the creation fit used the default type; measure this one alone
        engine::Vec3 s = widget->transform().localScale();
        EXPECT_NEAR(s.x, c.scale.x, 1e-4f);
        EXPECT_NEAR(s.y, c.scale.y, 1e-4f);
        ExpectVec(rect->sizeDelta(), c.size);
    }
}

TEST_F(ScreenFitTest, DescriptionIsBuiltOnceWithItsLabels) {
    screen.Init(kIdeal, 0, Device({1080, 2340}, {1080, 2340}));
    std::string text = screen.ToString();
    // A search from position 0 backwards can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("screenModle:Portrait\n idealRatio:", 0), 0u);
    EXPECT_NE(text.find("\n screenSize(1080.0, 2340.0)"), std::string::npos);
    EXPECT_NE(text.find("\n canvasRealSize:(720.0, 1560.0)"), std::string::npos);
    EXPECT_EQ(screen.ToString(), text);
}

// Each reading gets an App of its own, so a setting kept from an earlier reading could not hide
// the next file.
TEST(ScreenSettingTest, ShippedSettingAndBrokenOnes) {
    {
        engine::App app;
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
        const auto& s = BaseFramework::ScreenSetting::Get();
        EXPECT_FLOAT_EQ(s.idealScreenSizeMin, 720);
        EXPECT_FLOAT_EQ(s.idealScreenSizeMax, 1280);
    }
    // Text that is not JSON, numbers that are refused and a value of the wrong type all have to
    // end in the defaults: neither the -5 nor the 3 may come through.
    for (const char* text : {"not json", R"({"idealScreenSizeMin": -5})", R"({"defaultMatch": 3})",
                             R"({"idealScreenSizeMax": "big"})"}) {
        SCOPED_TRACE(text);
        engine::App app;
        testkit::TempDir dir;
        dir.Write("ScreenSetting.json", text);
        engine::resources::Resources::Current().SetRoot(dir.path());
        const auto& s = BaseFramework::ScreenSetting::Get();
        EXPECT_FLOAT_EQ(s.idealScreenSizeMin, 720);
        EXPECT_FLOAT_EQ(s.defaultMatch, 0);
    }
}

// Init is not called here, so the manager has to find its sizes by itself. The root is set first,
// so the shipped setting is there whenever it is read.
TEST(ScreenSizeManagerPlatformTest, HeadlessScreenIsTheIdealScreen) {
    engine::App app;
    engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    auto& screen = ScreenSizeManager::instance();
    ExpectVec(screen.GetCanvasSize(), {720, 1280});
    EXPECT_FALSE(screen.IsSpecificScreen());
    EXPECT_TRUE(screen.IsPortrait());
}

}  // namespace
