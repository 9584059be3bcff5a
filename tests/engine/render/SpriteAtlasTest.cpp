#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <vector>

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

// A picture whose every pixel tells where it is: R = x, G = y, B = 7, A = 200 - x.
uint32_t Where(int x, int y) {
    return static_cast<uint32_t>(x) << 24 | static_cast<uint32_t>(y) << 16 | 7u << 8 |
           static_cast<uint32_t>(200 - x);
}

/// Writes Where() as a PNG of the given libpng format (RGBA, RGB or gray).
bool WritePicture(const std::filesystem::path& file, int w, int h, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = format;
    const int channels = static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(format));
    std::vector<uint8_t> px(static_cast<size_t>(w * h * channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = Where(x, y);
            const uint8_t rgba[4] = {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                     static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
            for (int k = 0; k < channels; ++k)
                px[static_cast<size_t>((y * w + x) * channels + k)] = rgba[k];
        }
    return png_image_write_to_file(&image, file.string().c_str(), 0, px.data(), 0, nullptr) != 0;
}

constexpr const char* kFrames = R"({"sprites": [
    {"name": "a", "x": 2, "y": 1, "w": 5, "h": 3},
    {"name": "b", "x": 10, "y": 0, "w": 6, "h": 20, "border": [1, 2, 3, 4], "pivot": [0, 1]},
    {"name": "c", "x": 0, "y": 12, "w": 4, "h": 8},
    {"name": "outside", "x": 30, "y": 0, "w": 4, "h": 4}]})";

// An atlas loaded from its files keeps its frames packed: a sprite is its frame's pixels in a
// texture of its own, the same sprite while someone holds it, unpacked again once dropped.
// RGBA and RGB pictures are cut as they are read, others decoded whole; all give the same.
TEST(SpriteAtlas, LoadedFramesAreTheirPicturesPixelsAndLiveWhileHeld) {
    struct Case {
        const char* file;
        png_uint_32 format;
        bool alpha;
    };
    for (const Case& c :
         {Case{"rgba.png", PNG_FORMAT_RGBA, true}, Case{"rgb.png", PNG_FORMAT_RGB, false},
          Case{"gray.png", PNG_FORMAT_GA, false}}) {
        SCOPED_TRACE(c.file);
        testkit::TempDir dir;
        ASSERT_TRUE(WritePicture(dir / c.file, 24, 20, c.format));
        App app;
        testkit::LogCapture log;
        auto atlas = SpriteAtlas::Load("T", kFrames, (dir / c.file).string(), "SpriteAtlas/T");
        ASSERT_TRUE(atlas);
        EXPECT_EQ(log.Count({"SpriteAtlas/T sprite #3", "outside"}), 1) << log.Joined();
        EXPECT_EQ(atlas->spriteCount(), 3u);
        EXPECT_FALSE(atlas->texture());
        auto b = atlas->GetSprite("b");
        ASSERT_TRUE(b && b->texture);
        EXPECT_EQ(b->rect, (PixelRect{0, 0, 6, 20}));
        EXPECT_EQ(b->uv(), (UVRect{0, 0, 1, 1}));
        EXPECT_EQ(b->border[3], 4);
        EXPECT_EQ(b->pivot, (Vec2{0, 1}));
        if (c.format != PNG_FORMAT_GA) {
            for (auto [name, x0, y0, w, h] :
                 {std::tuple{"a", 2, 1, 5, 3}, {"b", 10, 0, 6, 20}, std::tuple{"c", 0, 12, 4, 8}}) {
                auto s = atlas->GetSprite(name);
                ASSERT_TRUE(s) << name;
                ASSERT_EQ(s->texture->width(), w);
                ASSERT_EQ(s->texture->height(), h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t want =
                            c.alpha ? Where(x0 + x, y0 + y) : (Where(x0 + x, y0 + y) | 0xff);
                        ASSERT_EQ(s->texture->PixelAt(x, y), want) << name << " " << x << "," << y;
                    }
            }
        }
        EXPECT_EQ(atlas->GetSprite("b"), b);  // held: the same sprite
        const uint64_t firstTexture = b->texture->id();
        const uint32_t corner = b->texture->PixelAt(5, 19);
        b.reset();
        auto again = atlas->GetSprite("b");  // dropped: unpacked anew, same pixels
        ASSERT_TRUE(again);
        EXPECT_NE(again->texture->id(), firstTexture);
        EXPECT_EQ(again->texture->PixelAt(5, 19), corner);
        EXPECT_FALSE(atlas->GetSprite("outside"));
    }
}

// Broken pictures end in a null atlas and a log line saying why, never a crash: not a PNG, a
// PNG cut off in its rows (libpng fails mid-read), no file, a frame list that is no object.
TEST(SpriteAtlas, UnreadablePicturesGiveNoAtlasAndSayWhy) {
    testkit::TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "whole.png", 24, 20, PNG_FORMAT_RGBA));
    const std::string whole = testkit::ReadFile(dir / "whole.png");
    dir.Write("cut.png", whole.substr(0, whole.size() / 2));
    dir.Write("junk.png", "this is not an image");
    App app;
    for (const char* file : {"cut.png", "junk.png", "absent.png"}) {
        SCOPED_TRACE(file);
        testkit::LogCapture log;
        EXPECT_FALSE(SpriteAtlas::Load("T", kFrames, (dir / file).string(), "SpriteAtlas/T"));
        EXPECT_EQ(log.Count({file, "couldn't be read"}), 1) << log.Joined();
        EXPECT_EQ(log.Count({"SpriteAtlas/T", "has no texture"}), 1) << log.Joined();
    }
    testkit::LogCapture log;
    EXPECT_FALSE(SpriteAtlas::Load("T", "[1]", (dir / "whole.png").string(), "SpriteAtlas/T"));
    EXPECT_EQ(log.Count({"SpriteAtlas/T", "not a JSON object"}), 1) << log.Joined();
}

// An atlas read ahead on a worker loads as one read now, and its problems are logged when it
// is taken, on the main thread.
TEST(SpriteAtlas, PrefetchedAtlasesLoadAsIfReadNow) {
    testkit::TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "p.png", 24, 20, PNG_FORMAT_RGBA));
    App app;
    testkit::LogCapture log;
    SpriteAtlas::Prefetch("T", kFrames, (dir / "p.png").string(), "SpriteAtlas/T");
    auto atlas = SpriteAtlas::Load("T", kFrames, (dir / "p.png").string(), "SpriteAtlas/T");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(log.Count({"outside"}), 1) << log.Joined();
    auto c = atlas->GetSprite("c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texture->PixelAt(3, 7), Where(3, 19));
}

}  // namespace
