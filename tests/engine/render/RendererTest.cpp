#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/App.h"
#include "engine/render/Renderer.h"
#include "support/TestKit.h"

using namespace engine;
using engine::render::Renderer;

namespace {

render::DrawQuad Quad(float x, float y, float w, float h, Color c) {
    render::DrawQuad q;
    q.corners[0] = {x, y};
    q.corners[1] = {x, y + h};
    q.corners[2] = {x + w, y + h};
    q.corners[3] = {x + w, y};
    q.color = c;
    return q;
}

uint32_t Rgb(uint32_t rgba) {
    return rgba >> 8;
}

// The same draw lists must look the same in a window (SDL's renderer, batched) and off-screen
// (rasterised directly): screenshots and tests see the second, players the first. The window
// here is one of SDL's dummy video driver, drawn by SDL's software renderer.
enum class Target { Offscreen, Window, SoftwareWindow };

class RendererTest : public ::testing::TestWithParam<Target> {
  protected:
    void TearDown() override {
        renderer_.reset();
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Renderer* Make(int w, int h) {
        if (GetParam() == Target::Offscreen) {
            renderer_ = Renderer::Offscreen(w, h);
        } else {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!video_) return nullptr;
            window_ = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
            if (window_)
                renderer_ = GetParam() == Target::Window ? Renderer::ForWindow(window_, false)
                                                         : Renderer::ForWindowSoftware(window_);
        }
        return renderer_.get();
    }

    App app_;
    std::unique_ptr<Renderer> renderer_;
    SDL_Window* window_ = nullptr;
    bool video_ = false;
};

std::string TargetName(const ::testing::TestParamInfo<Target>& info) {
    switch (info.param) {
        case Target::Offscreen:
            return "Offscreen";
        case Target::Window:
            return "Window";
        default:
            return "SoftwareWindow";
    }
}

TEST_P(RendererTest, FillsQuadsWithDesignYUpAndBackToFront) {
    Renderer* r = Make(72, 128);
    ASSERT_TRUE(r);
    render::DrawList list;
    list.quads.push_back(Quad(0, 0, 360, 640, {1, 0, 0, 1}));      // bottom-left quarter, red
    list.quads.push_back(Quad(180, 320, 360, 640, {0, 0, 1, 1}));  // overlaps it, drawn later
    r->Draw(list, {0, 0, 0.1f}, {0, 0, 0, 1});
    auto px = r->ReadPixels();
    ASSERT_TRUE(px);
    EXPECT_EQ(Rgb(px->PixelAt(1, 126)), 0xff0000u);  // target bottom = design bottom
    EXPECT_EQ(Rgb(px->PixelAt(1, 1)), 0x000000u);
    EXPECT_EQ(Rgb(px->PixelAt(3, 90)), 0xff0000u);
    EXPECT_EQ(Rgb(px->PixelAt(30, 70)), 0x0000ffu);  // the later quad covers the overlap
    // Untextured quads under one clip share a draw call in a window.
    if (GetParam() == Target::Window) {
        EXPECT_EQ(r->lastBatchCount(), 1);
    }
}

TEST_P(RendererTest, TexturesMapUVsAndTintAndAlphaBlend) {
    Renderer* r = Make(100, 100);
    ASSERT_TRUE(r);
    // Left half white, right half green.
    auto tex = std::make_shared<Texture>(2, 1, "t");
    const uint8_t pixels[8] = {255, 255, 255, 255, 0, 255, 0, 255};
    std::memcpy(tex->pixels(), pixels, 8);
    render::DrawList list;
    render::DrawQuad q = Quad(0, 0, 100, 100, {1, 0, 0, 1});  // tint red
    q.texture = tex;
    q.uv = {0, 0, 0.5f, 1};  // the white half only
    list.quads.push_back(q);
    list.quads.push_back(Quad(0, 0, 50, 100, {0, 0, 1, 0.5f}));  // half-transparent blue over it
    r->Draw(list, {0, 0, 1, 100, 100}, {0, 0, 0, 1});
    auto px = r->ReadPixels();
    ASSERT_TRUE(px);
    EXPECT_EQ(Rgb(px->PixelAt(75, 50)), 0xff0000u);
    const uint32_t mixed = Rgb(px->PixelAt(25, 50));
    EXPECT_NEAR(static_cast<int>(mixed >> 16), 128, 3);
    EXPECT_NEAR(static_cast<int>(mixed & 0xff), 128, 3);
}

TEST_P(RendererTest, ClipsQuadsAndTheLetterboxBarsStayBlack) {
    Renderer* r = Make(200, 100);
    ASSERT_TRUE(r);
    render::DrawList list;
    render::DrawQuad q = Quad(-100, -100, 1000, 2000, {0, 1, 0, 1});  // far larger than the canvas
    q.clipped = true;
    q.clip = {0, 0, 50, 50};
    list.quads.push_back(q);
    // A canvas 100 design units tall, scaled 1, centred in a 200-wide target: bars of 50 px.
    render::Viewport vp{50, 0, 1, 100, 100};
    r->Draw(list, vp, {0.5f, 0.5f, 0.5f, 1});
    auto px = r->ReadPixels();
    ASSERT_TRUE(px);
    EXPECT_EQ(Rgb(px->PixelAt(60, 90)), 0x00ff00u);   // inside the clip (design bottom-left)
    EXPECT_EQ(Rgb(px->PixelAt(120, 90)), 0x808080u);  // canvas background outside the clip
    EXPECT_EQ(Rgb(px->PixelAt(10, 90)), 0x000000u);   // bar
    EXPECT_EQ(Rgb(px->PixelAt(190, 10)), 0x000000u);
}

TEST_P(RendererTest, DrawsTexturesAsTheyAreNowAndForgetsDeadUploads) {
    Renderer* r = Make(10, 10);
    ASSERT_TRUE(r);
    auto tex = std::make_shared<Texture>(1, 1, "t");
    tex->Fill({1, 0, 0, 1});
    render::DrawList list;
    render::DrawQuad q = Quad(0, 0, 10, 10, Color::White());
    q.texture = tex;
    list.quads.push_back(q);
    r->Draw(list, {0, 0, 1, 10, 10}, {});
    EXPECT_EQ(Rgb(r->ReadPixels()->PixelAt(5, 5)), 0xff0000u);
    tex->Fill({0, 0, 1, 1});
    r->Draw(list, {0, 0, 1, 10, 10}, {});
    EXPECT_EQ(Rgb(r->ReadPixels()->PixelAt(5, 5)), 0x0000ffu);
    // Software targets read the texture's pixels and upload nothing.
    if (GetParam() != Target::Window) return;
    EXPECT_EQ(r->cachedTextureCount(), 1u);
    list.Clear();
    q.texture.reset();
    tex.reset();
    for (int i = 0; i < 130; ++i) r->Draw(list, {0, 0, 1, 10, 10}, {});
    EXPECT_EQ(r->cachedTextureCount(), 0u);
}

TEST_P(RendererTest, MirroredAndRotatedQuadsKeepTheirTexturesAndOrder) {
    Renderer* r = Make(100, 100);
    ASSERT_TRUE(r);
    // Left texel red, right texel green.
    auto tex = std::make_shared<Texture>(2, 1, "t");
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::memcpy(tex->pixels(), pixels, 8);
    render::DrawList list;
    // Mirrored left to right (a negative x scale): green shows on the left.
    render::DrawQuad mirrored = Quad(0, 50, 100, 50, Color::White());
    std::swap(mirrored.corners[0], mirrored.corners[3]);
    std::swap(mirrored.corners[1], mirrored.corners[2]);
    mirrored.texture = tex;
    list.quads.push_back(mirrored);
    // The lower half: a quad turned a little, then an upright one drawn over its middle.
    render::DrawQuad turned;
    turned.corners[0] = {10, 5};
    turned.corners[1] = {5, 40};
    turned.corners[2] = {90, 45};
    turned.corners[3] = {95, 10};
    turned.color = {0, 0, 1, 1};
    list.quads.push_back(turned);
    list.quads.push_back(Quad(40, 15, 20, 20, {1, 1, 0, 1}));
    r->Draw(list, {0, 0, 1, 100, 100}, {0, 0, 0, 1});
    auto px = r->ReadPixels();
    ASSERT_TRUE(px);
    EXPECT_EQ(Rgb(px->PixelAt(10, 25)), 0x00ff00u);
    EXPECT_EQ(Rgb(px->PixelAt(90, 25)), 0xff0000u);
    EXPECT_EQ(Rgb(px->PixelAt(25, 75)), 0x0000ffu);  // the turned quad
    EXPECT_EQ(Rgb(px->PixelAt(50, 75)), 0xffff00u);  // the later upright one above it
    EXPECT_EQ(Rgb(px->PixelAt(2, 97)), 0x000000u);   // outside the turned quad's corner
}

// A see-through texture on a turned quad: each texel lands where it should, the two triangles
// of the quad meet without a seam (a pixel blended twice would show brighter), and a software
// target still copies no texture into SDL.
TEST_P(RendererTest, TurnedSeeThroughQuadsBlendEveryPixelOnce) {
    // The dummy window's SDL software renderer samples turned textures its own way (this
    // 2 x 2 picture comes out all red); a GPU draws them as the software targets do.
    if (GetParam() == Target::Window) GTEST_SKIP() << "SDL's own software triangles";
    Renderer* r = Make(100, 100);
    ASSERT_TRUE(r);
    // Texels: red top-left, green top-right, blue bottom-left, white bottom-right; half alpha.
    auto tex = std::make_shared<Texture>(2, 2, "t");
    const uint8_t pixels[16] = {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 255, 255, 255, 128};
    std::memcpy(tex->pixels(), pixels, sizeof pixels);
    render::DrawList list;
    // A square turned 45 degrees about (50, 50.5), corners bottom-left, top-left, top-right,
    // bottom-right of the picture: its top-left texel points up. The triangles' shared edge
    // runs through the centres of pixel row 49.
    render::DrawQuad q;
    q.corners[0] = {10, 50.5f};
    q.corners[1] = {50, 90.5f};
    q.corners[2] = {90, 50.5f};
    q.corners[3] = {50, 10.5f};
    q.color = Color::White();
    q.texture = tex;
    list.quads.push_back(q);
    r->Draw(list, {0, 0, 1, 100, 100}, {0, 0, 0, 1});
    auto px = r->ReadPixels();
    ASSERT_TRUE(px);
    // Target y grows downwards: design (50, 75) is pixel row 25.
    EXPECT_EQ(Rgb(px->PixelAt(50, 25)) & 0xfefefe, 0x800000u);  // top: red
    EXPECT_EQ(Rgb(px->PixelAt(75, 50)) & 0xfefefe, 0x008000u);  // right: green
    EXPECT_EQ(Rgb(px->PixelAt(25, 50)) & 0xfefefe, 0x000080u);  // left: blue
    EXPECT_EQ(Rgb(px->PixelAt(50, 75)) & 0xfefefe, 0x808080u);  // bottom: white
    // Along the shared edge and everywhere else, no channel goes past one blend of half alpha.
    int covered = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t c = Rgb(px->PixelAt(x, y));
            covered += c != 0;
            for (int shift : {0, 8, 16}) {
                EXPECT_LE((c >> shift) & 255, 129u) << x << "," << y;
            }
        }
    EXPECT_NEAR(covered, 3200, 200);  // the square's area, 40 * sqrt(2) squared
    EXPECT_EQ(r->cachedTextureCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, RendererTest,
                         ::testing::Values(Target::Offscreen, Target::Window,
                                           Target::SoftwareWindow),
                         TargetName);

// A window that stands still redraws only what changed: the pixels after a partial redraw must
// be those of a whole one, with quads crossing the changed area and textures sampled alike.
TEST(Renderer, APartialRedrawMatchesAWholeOne) {
    App app;
    auto tex = std::make_shared<Texture>(4, 4, "checker");
    for (int i = 0; i < 16; ++i) {
        uint8_t* p = tex->pixels() + 4 * i;
        const bool dark = ((i % 4) + (i / 4)) % 2;
        p[0] = dark ? 40 : 220, p[1] = 120, p[2] = dark ? 200 : 30, p[3] = i % 3 ? 255 : 128;
    }
    auto frame = [&](float eggX) {
        render::DrawList list;
        render::DrawQuad bg = Quad(0, 0, 72, 128, {1, 1, 1, 1});
        bg.texture = tex;
        list.quads.push_back(bg);
        list.quads.push_back(Quad(10, 10, 50, 40, {0, 0.5f, 0, 0.6f}));
        render::DrawQuad egg = Quad(eggX, 60, 17.5f, 23.3f, {1, 0.8f, 0.8f, 0.9f});
        egg.texture = tex;
        list.quads.push_back(egg);
        return list;
    };
    const render::DrawList before = frame(5), after = frame(31.7f);
    const render::FrameChange change = render::CompareFrames(before, after);
    ASSERT_EQ(change.kind, render::FrameChange::Kind::Area);
    EXPECT_LE(change.area.xMin(), 5.0f);
    EXPECT_GE(change.area.xMax(), 31.7f + 17.5f);
    EXPECT_EQ(render::CompareFrames(after, frame(31.7f)).kind, render::FrameChange::Kind::None);
    EXPECT_EQ(render::CompareFrames(after, render::DrawList{}).kind,
              render::FrameChange::Kind::All);
    // Only what changes on the canvas counts; a quad moving wholly beside it shows nothing.
    const Rect canvas{0, 0, 720, 1280};
    auto beside = [&](float x) {
        render::DrawList list = frame(5);
        list.quads.push_back(Quad(x, 600, 100, 100, {1, 1, 1, 1}));
        return list;
    };
    EXPECT_EQ(render::CompareFrames(beside(-130), beside(-120), &canvas).kind,
              render::FrameChange::Kind::None);
    const render::FrameChange entering = render::CompareFrames(beside(-120), beside(-60), &canvas);
    ASSERT_EQ(entering.kind, render::FrameChange::Kind::Area);
    EXPECT_EQ(entering.area.xMin(), 0.0f);
    EXPECT_GE(entering.area.xMax(), 40.0f);  // the new place, with its edge's margin
    EXPECT_LT(entering.area.xMax(), 50.0f);

    auto partial = Renderer::Offscreen(72, 128), whole = Renderer::Offscreen(72, 128);
    ASSERT_TRUE(partial && whole);
    const render::Viewport vp{0, 0, 0.1f, 720, 1280};
    partial->Draw(before, vp, {0, 0, 0, 1});
    partial->Draw(after, vp, {0, 0, 0, 1}, &change.area);
    whole->Draw(after, vp, {0, 0, 0, 1});
    auto a = partial->ReadPixels(), b = whole->ReadPixels();
    ASSERT_TRUE(a && b);
    int differing = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 72; ++x) differing += a->PixelAt(x, y) != b->PixelAt(x, y);
    EXPECT_EQ(differing, 0);
}

// Two things moving far apart (a hand nodding low, a badge pulsing high) redraw two patches,
// and the pixels still match a whole redraw.
TEST(Renderer, ApartChangesRedrawApartAreasThatMatchAWholeRedraw) {
    App app;
    auto frame = [&](float low, float high) {
        render::DrawList list;
        list.quads.push_back(Quad(0, 0, 720, 1280, {0.9f, 0.9f, 1, 1}));
        list.quads.push_back(Quad(0, 0, 720, 1280, {0, 0, 0, 0.5f}));  // an overlay
        list.quads.push_back(Quad(300, low, 110, 110, {1, 0.8f, 0.6f, 1}));
        list.quads.push_back(Quad(150, high, 40, 40, {1, 0, 0, 0.9f}));
        list.quads.push_back(Quad(310, 120, 30, 30, {0, 0, 1, 0.5f}));  // standing still
        return list;
    };
    const render::DrawList before = frame(100, 1060), after = frame(112, 1066);
    const render::FrameChange change = render::CompareFrames(before, after);
    ASSERT_EQ(change.kind, render::FrameChange::Kind::Area);
    ASSERT_EQ(change.areas.size(), 2u);
    float covered = 0;
    for (const Rect& r : change.areas) covered += r.width * r.height;
    EXPECT_LT(covered, 0.1f * change.area.width * change.area.height);

    // A change touching both merges them; more than kMaxAreas pieces become one.
    render::DrawList bridged = frame(112, 1066);
    bridged.quads[4] = Quad(150, 120, 260, 1000, {0, 0, 1, 0.5f});
    EXPECT_EQ(render::CompareFrames(before, bridged).areas.size(), 1u);
    render::DrawList dots = frame(100, 1060), moved = frame(100, 1060);
    for (int i = 0; i < 6; ++i) {
        dots.quads.push_back(Quad(10.0f + 110 * i, 600, 20, 20, {0, 1, 0, 1}));
        moved.quads.push_back(Quad(14.0f + 110 * i, 600, 20, 20, {0, 1, 0, 1}));
    }
    const render::FrameChange many = render::CompareFrames(dots, moved);
    ASSERT_EQ(many.areas.size(), 1u);
    EXPECT_EQ(many.areas[0], many.area);

    auto partial = Renderer::Offscreen(360, 640), whole = Renderer::Offscreen(360, 640);
    ASSERT_TRUE(partial && whole);
    const render::Viewport vp{0, 0, 0.5f, 720, 1280};
    partial->Draw(before, vp, {0, 0, 0, 1});
    partial->Draw(after, vp, {0, 0, 0, 1}, change.areas);
    whole->Draw(after, vp, {0, 0, 0, 1});
    auto a = partial->ReadPixels(), b = whole->ReadPixels();
    ASSERT_TRUE(a && b);
    int differing = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 360; ++x) differing += a->PixelAt(x, y) != b->PixelAt(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(Renderer, SavesAReadablePng) {
    App app;
    testkit::TempDir dir;
    auto r = Renderer::Offscreen(720, 1280);
    ASSERT_TRUE(r);
    render::DrawList list;
    list.quads.push_back(Quad(0, 0, 720, 640, {0, 0, 1, 1}));
    r->Draw(list, {0, 0, 1}, {});
    const auto file = (dir / "shot.png").string();
    ASSERT_TRUE(r->SavePng(file));
    auto back = Texture::LoadFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 720);
    EXPECT_EQ(back->height(), 1280);
    EXPECT_EQ(Rgb(back->PixelAt(10, 1270)), 0x0000ffu);
    testkit::LogCapture log;
    EXPECT_FALSE(r->SavePng((dir / "no/such/dir/x.png").string()));
    EXPECT_EQ(log.lines().size(), 1u);
}

// A screenshot keeps every pixel, alpha included: it is written as an 8-bit RGBA PNG and
// reads back as the texture it was made from.
TEST(Renderer, SavedPngsReadBackPixelForPixel) {
    App app;
    testkit::TempDir dir;
    Texture shot(7, 5, "shot");
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            uint8_t* p = shot.pixels() + static_cast<size_t>(y) * shot.pitch() + x * 4;
            const uint8_t px[4] = {static_cast<uint8_t>(x * 37 + y), static_cast<uint8_t>(y * 51),
                                   static_cast<uint8_t>(x * y * 9), static_cast<uint8_t>(x * 42)};
            std::memcpy(p, px, 4);
        }
    const auto file = (dir / "shot.png").string();
    ASSERT_TRUE(render::SavePng(shot, file));
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&header, file.c_str()));
    EXPECT_EQ(header.format, PNG_FORMAT_RGBA);
    png_image_free(&header);
    auto back = Texture::LoadFile(file);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), shot.width());
    ASSERT_EQ(back->height(), shot.height());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(back->PixelAt(x, y), shot.PixelAt(x, y)) << x << "," << y;
}

}  // namespace
