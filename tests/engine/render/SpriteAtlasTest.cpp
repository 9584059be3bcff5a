#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/render/Texture.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

TEST(SpriteAtlas, ParsesFramesBordersAndPivots) {
    App app;
    auto tex = std::make_shared<Texture>(256, 128, "UI");
    auto atlas = SpriteAtlas::Parse("UI", R"({"texture": "UI.png", "sprites": [
        {"name": "egg01", "x": 0, "y": 0, "w": 128, "h": 128},
        {"name": "panel", "x": 128, "y": 0, "w": 64, "h": 64, "border": [10, 12, 14, 16],
         "pivot": [0.25, 1]}]})",
                                    tex, "SpriteAtlas/UI");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2u);
    auto egg = atlas->GetSprite("egg01");
    ASSERT_TRUE(egg);
    EXPECT_EQ(egg->rect, (PixelRect{0, 0, 128, 128}));
    EXPECT_EQ(egg->uv(), (UVRect{0, 0, 0.5f, 1}));
    EXPECT_FALSE(egg->hasBorder());
    auto panel = atlas->GetSprite("panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->border[0], 10);
    EXPECT_EQ(panel->border[3], 16);
    EXPECT_EQ(panel->pivot, (Vec2{0.25f, 1}));
    EXPECT_EQ(atlas->GetSprite("nope"), nullptr);
}

TEST(SpriteAtlas, BadFramesAreSkippedAndTheRestLoads) {
    App app;
    testkit::LogCapture log;
    auto tex = std::make_shared<Texture>(64, 64, "A");
    auto atlas = SpriteAtlas::Parse("A", R"({"sprites": [
        {"name": "ok", "x": 0, "y": 0, "w": 32, "h": 32},
        {"name": "outside", "x": 48, "y": 0, "w": 32, "h": 32},
        {"name": "negative", "x": -1, "y": 0, "w": 8, "h": 8},
        {"x": 0, "y": 0, "w": 8, "h": 8},
        {"name": "nosize", "x": 0, "y": 0},
        {"name": "ok", "x": 32, "y": 32, "w": 8, "h": 8},
        {"name": "fatborder", "x": 0, "y": 32, "w": 16, "h": 16, "border": [10, 0, 10, 0]},
        "junk"]})",
                                    tex, "SpriteAtlas/A");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2u);
    // A repeated name keeps the first frame.
    EXPECT_EQ(atlas->GetSprite("ok")->rect.x, 0);
    // A border wider than the frame is dropped, the frame kept.
    ASSERT_TRUE(atlas->GetSprite("fatborder"));
    EXPECT_FALSE(atlas->GetSprite("fatborder")->hasBorder());
    EXPECT_EQ(log.Count({"SpriteAtlas/A"}), 7) << log.Joined();
}

TEST(SpriteAtlas, NonObjectOrMissingTextureGivesNull) {
    App app;
    testkit::LogCapture log;
    EXPECT_EQ(SpriteAtlas::Parse("A", "[1,2]", std::make_shared<Texture>(1, 1), "A"), nullptr);
    EXPECT_EQ(SpriteAtlas::Parse("A", "{not json", std::make_shared<Texture>(1, 1), "A"), nullptr);
    EXPECT_EQ(SpriteAtlas::Parse("A", R"({"sprites": []})", nullptr, "A"), nullptr);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(Texture, LoadsPngPixelsAndReportsUnreadableFiles) {
    App app;
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::WritePng(dir / "red.png", 3, 2, 0xff000080));
    auto tex = Texture::LoadFile((dir / "red.png").string(), "red");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->PixelAt(2, 1), 0xff000080u);
    EXPECT_EQ(tex->PixelAt(3, 0), 0u);

    dir.Write("bad.png", "this is not an image");
    testkit::LogCapture log;
    EXPECT_EQ(Texture::LoadFile((dir / "bad.png").string()), nullptr);
    EXPECT_EQ(Texture::LoadFile((dir / "absent.png").string()), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);
}

// Pictures decoded ahead on worker threads load as they would have on the main thread; a
// broken one is still reported by the load; one never loaded goes with the application.
TEST(Texture, PrefetchedPicturesLoadAsIfReadNow) {
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::WritePng(dir / "red.png", 3, 2, 0xff000080));
    ASSERT_TRUE(testkit::WritePng(dir / "unused.png", 64, 64, 0x00ff00ff));
    dir.Write("bad.png", "this is not an image");
    App app;
    for (const char* f : {"red.png", "bad.png", "unused.png"})
        Texture::Prefetch((dir / f).string());
    auto tex = Texture::LoadFile((dir / "red.png").string(), "red");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->name(), "red");
    EXPECT_EQ(tex->PixelAt(2, 1), 0xff000080u);
    // Taken once: a second load decodes the file again into a picture of its own.
    auto again = Texture::LoadFile((dir / "red.png").string());
    ASSERT_TRUE(again);
    EXPECT_NE(again->id(), tex->id());

    testkit::LogCapture log;
    EXPECT_EQ(Texture::LoadFile((dir / "bad.png").string()), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
