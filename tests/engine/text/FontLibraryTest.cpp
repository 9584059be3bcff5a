#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/core/App.h"
#include "engine/text/Font.h"
#include "support/TestKit.h"

using namespace engine;
using engine::text::FontLibrary;
using engine::text::Glyph;

namespace {

/// A glyph's pixels, row by row, wherever its page keeps them.
std::vector<uint32_t> InkOf(const text::Glyph& g) {
    std::vector<uint32_t> px;
    for (int y = 0; y < g.rect.h; ++y)
        for (int x = 0; x < g.rect.w; ++x)
            px.push_back(g.texture->PixelAt(g.rect.x + x, g.rect.y + y));
    return px;
}

TEST(FontLibrary, FindsAFontWithChineseGlyphs) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    ASSERT_TRUE(fonts.available()) << "setup installs fonts-wqy-microhei";
    const auto& zhong = fonts.GetGlyph(U'中', 32);
    EXPECT_FALSE(zhong.missing);
    EXPECT_TRUE(zhong.texture);
    EXPECT_GT(zhong.width, 16);
    EXPECT_GT(zhong.height, 16);
    EXPECT_NEAR(zhong.advance, 32, 4);  // CJK glyphs are square
    // The glyph's coverage really is in the atlas page.
    int inked = 0;
    // Takes the low byte of each pixel as coverage and counts those above 128. Without this, an
    // empty rectangle with plausible measurements would pass.
    for (int y = 0; y < zhong.rect.h; ++y)
        for (int x = 0; x < zhong.rect.w; ++x)
            inked += (zhong.texture->PixelAt(zhong.rect.x + x, zhong.rect.y + y) & 0xff) > 128;
    EXPECT_GT(inked, 50);
}

TEST(FontLibrary, CachesGlyphsPerSizeAndWeight) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    // Held by reference and read again after other glyphs are added, so a cached glyph must not
    // move when the cache grows.
    const auto& a = fonts.GetGlyph(U'A', 20);
    const auto& again = fonts.GetGlyph(U'A', 20);
    EXPECT_EQ(&a, &again);
    const auto& bigger = fonts.GetGlyph(U'A', 40);
    const auto& bold = fonts.GetGlyph(U'A', 20, true);
    EXPECT_NE(&a, &bigger);
    EXPECT_NE(&a, &bold);
    // The size doubles from 20 to 40; the factor 1.5 leaves room for rounding to whole pixels.
    EXPECT_GT(bigger.height, a.height * 1.5f);
    EXPECT_GE(bold.width, a.width);
    // A at 20, A at 40 and bold A at 20 make three entries; the repeated request for A at 20 added
    // none.
    EXPECT_EQ(fonts.cachedGlyphCount(), 3u);
    const auto& space = fonts.GetGlyph(U' ', 20);
    EXPECT_FALSE(space.texture);
    EXPECT_GT(space.advance, 0);
    fonts.ClearGlyphCache();
    EXPECT_EQ(fonts.cachedGlyphCount(), 0u);
    EXPECT_TRUE(fonts.pages().empty());
}

TEST(FontLibrary, MetricsGrowWithSizeAndSizesAreClamped) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    auto small = fonts.Metrics(12), big = fonts.Metrics(48);
    EXPECT_GT(small.ascent, 0);
    // The size grows four times, from 12 to 48, so a factor of three tolerates rounding.
    EXPECT_GT(big.lineHeight, small.lineHeight * 3);
    EXPECT_GE(big.lineHeight, big.ascent + big.descent - 1);
    // Out-of-range sizes do not reach the rasteriser.
    EXPECT_GT(fonts.Metrics(0).lineHeight, 0);
    EXPECT_GT(fonts.GetGlyph(U'x', 100000).advance, 0);
}

TEST(FontLibrary, ABadFontFileKeepsThePreviousFace) {
    App app;
    testkit::TempDir dir;
    dir.Write("broken.ttf", "not a font");
    FontLibrary& fonts = FontLibrary::Current();
    const std::string before = fonts.fontFile();
    testkit::LogCapture log;
    EXPECT_FALSE(fonts.SetFontFile((dir / "broken.ttf").string()));
    EXPECT_EQ(fonts.fontFile(), before);
    EXPECT_EQ(log.Count({"broken.ttf"}), 1);
    EXPECT_FALSE(fonts.GetGlyph(U'中', 24).missing);
}

// Every size and weight shares one face: switching between them must not leak a size or a
// weight into the next glyph.
TEST(FontLibrary, SizesAndWeightsShareOneFaceWithoutLeakingIntoEachOther) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    auto ink = InkOf;
    const text::Glyph first = fonts.GetGlyph(U'中', 20);
    const auto firstInk = ink(first);
    const auto firstMetrics = fonts.Metrics(20);
    fonts.GetGlyph(U'中', 64, true);
    fonts.Kerning(U'A', U'V', 31, true);
    const text::Glyph& huge = fonts.GetGlyph(U'中', 256, true);
    ASSERT_TRUE(huge.texture);
    EXPECT_GT(huge.width, 200);
    fonts.ClearGlyphCache();
    fonts.GetGlyph(U'中', 48, true);  // the face is left bold at another size
    const text::Glyph& again = fonts.GetGlyph(U'中', 20);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.bearingY, first.bearingY);
    EXPECT_EQ(ink(again), firstInk);
    EXPECT_EQ(fonts.Metrics(20).lineHeight, firstMetrics.lineHeight);
    // Small glyphs share a page; the huge one has a page of its own, just its size.
    EXPECT_EQ(fonts.GetGlyph(U'A', 20).texture, again.texture);
    EXPECT_LE(again.texture->width() * again.texture->height(), 512 * 128);
    const text::Glyph& huge2 = fonts.GetGlyph(U'中', 200);
    ASSERT_TRUE(huge2.texture);
    EXPECT_NE(huge2.texture, again.texture);
    EXPECT_LE(huge2.texture->height(), huge2.rect.h + 2);
}

TEST(FontLibrary, GlyphsMadeOnAWorkerAreTakenInWithTheirFaceAndWhatIsThereStays) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    std::unique_ptr<FontLibrary> made;
    std::thread worker([&] {
        made = std::make_unique<FontLibrary>();
        made->Rasterise({{U"中文", 30, false}, {U"中", 30, true}});
    });
    worker.join();
    ASSERT_TRUE(made->available());
    const std::string file = made->fontFile();
    const Glyph* workerGlyph = &made->GetGlyph(U'中', 30);
    const auto workerPage = workerGlyph->texture;

    fonts.Merge(std::move(*made));
    made.reset();  // its face now belongs to the application's library
    EXPECT_EQ(fonts.fontFile(), file) << "no search of its own";
    EXPECT_EQ(fonts.cachedGlyphCount(), 3u);
    const Glyph& taken = fonts.GetGlyph(U'中', 30);
    EXPECT_EQ(taken.texture, workerPage) << "taken, not made again";
    EXPECT_EQ(fonts.cachedGlyphCount(), 3u);
    // The face came along: new glyphs and metrics still work.
    EXPECT_FALSE(fonts.GetGlyph(U'蛋', 30).missing);
    EXPECT_GT(fonts.Metrics(30).lineHeight, 30);

    // A second library's glyph of a key already here does not replace it.
    const Glyph* kept = &fonts.GetGlyph(U'文', 30);
    FontLibrary other;
    other.Rasterise({{U"文字", 30, false}});
    const auto otherInk = InkOf(other.GetGlyph(U'字', 30));
    const size_t pages = fonts.pages().size();
    fonts.Merge(std::move(other));
    EXPECT_EQ(&fonts.GetGlyph(U'文', 30), kept);
    EXPECT_EQ(fonts.cachedGlyphCount(), 5u);  // 中 中(bold) 文 蛋 字
    // Its partly filled page is not kept beside this library's: the glyph moves into the page
    // this library fills, ink and all.
    EXPECT_EQ(fonts.pages().size(), pages);
    const Glyph& moved = fonts.GetGlyph(U'字', 30);
    EXPECT_EQ(moved.texture, taken.texture);
    EXPECT_EQ(InkOf(moved), otherInk);
    EXPECT_FALSE(moved.rect.x == taken.rect.x && moved.rect.y == taken.rect.y);
}

TEST(FontLibrary, GlyphsOfAnotherFontFileAreNotTaken) {
    App app;
    FontLibrary& fonts = FontLibrary::Current();
    ASSERT_TRUE(fonts.available());
    FontLibrary other;
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (dejavu == fonts.fontFile() || !other.SetFontFile(dejavu))
        GTEST_SKIP() << "no second font file";
    other.Rasterise({{U"A", 20, false}});
    fonts.Merge(std::move(other));
    EXPECT_EQ(fonts.cachedGlyphCount(), 0u);
}

}  // namespace
