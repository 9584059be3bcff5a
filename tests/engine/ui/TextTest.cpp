/*
 * Follows text through its stages: rich-text markup parsed into runs, UTF-8 decoding, line layout,
 * and the Text widget that ends up as quads in a draw list. The parsing and decoding tests are
 * plain functions of their input, while the layout tests use a fixture with an App. Expected
 * widths are mostly derived from measuring a sample string first, so they do not depend on the
 * exact font. The widget tests change a property and then ask for the layout again, which has to
 * reflect the change.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/ui/DrawList.h"
#include "support/UiFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Writes each run as a bracketed group: b for bold, then the colour as eight hex digits if the run
// has one, then the text. A red run reads [ff0000ff 红], so a whole parse can be compared as one
// string.
std::string Describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (auto& r : runs) {
        out += "[";
        if (r.bold) out += "b ";
        if (r.hasColor) {
            char buf[16];
            // Adding 0.5 before the cast rounds to the nearest byte instead of truncating. The
            // eight digits, the space and the terminator take 10 of the 16 bytes.
            std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x ", int(r.color.r * 255 + 0.5f),
                          int(r.color.g * 255 + 0.5f), int(r.color.b * 255 + 0.5f),
                          int(r.color.a * 255 + 0.5f));
            out += buf;
        }
        out += EncodeUtf8(r.text) + "]";
    }
    return out;
}

TEST(RichText, ParsesColoursBoldAndLeavesMalformedTagsAsText) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A tag counts only when it is well formed and its partner closes it in the right order;
    // otherwise its characters stay in the text. In the crossed case the colour pair still
    // matches, so only the bold tags are left as text. A colour of six digits gets alpha ff, while
    // five digits are refused.
    const Case cases[] = {
        {"plain", "[plain]"},
        {"<color=red>红</color>字", "[ff0000ff 红][字]"},
        {"<color=#00FF00>g</color>", "[00ff00ff g]"},
        {"<color=#11223344>x</color>", "[11223344 x]"},
        {"<b>粗<color=blue>蓝</color></b>", "[b 粗][b 0000ffff 蓝]"},
        {"<color=nope>x</color>", "[<color=nope>x</color>]"},
        {"<color=#12345>x</color>", "[<color=#12345>x</color>]"},
        {"<b>unclosed", "[<b>unclosed]"},
        {"stray</b> close", "[stray</b> close]"},
        {"<b><color=red>x</b></color>", "[<b>][ff0000ff x</b>]"},
        {"a < b > c", "[a < b > c]"},
        {"<B>upper</B>", "[<B>upper</B>]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseRichText(c.in, true)), c.out) << c.in;
    EXPECT_EQ(Describe(ParseRichText("<b>x</b>", false)), "[<b>x</b>]");
}

TEST(RichText, InvalidUtf8BecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one of them.
    EXPECT_EQ(DecodeUtf8("a\xff"
                         "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
    // Each byte that cannot be decoded yields its own replacement character, so two bad bytes give
    // two.
    EXPECT_EQ(DecodeUtf8("\xe4\xb8"), (std::u32string{0xFFFD, 0xFFFD}));  // cut short
    EXPECT_EQ(DecodeUtf8("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong '/'
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("你好 ok")), "你好 ok");
}

class TextLayoutTest : public ::testing::Test {
  protected:
    App app{uitest::QuietConfig()};
    // Rectangles start at the origin and are 300 units high, which is what the vertical limits in
    // the alignment test are measured against.
    TextSettings Settings(float width, TextAnchor a = TextAnchor::UpperLeft) {
        TextSettings s;
        s.fontSize = 30;
        s.alignment = a;
        s.rect = {0, 0, width, 300};
        return s;
    }
};

TEST_F(TextLayoutTest, ChineseWrapsBetweenCharactersAndLatinAtSpaces) {
    // The width of one character serves as the unit for the limits below. At 3.5 units three
    // characters fit on a line, so eight need three lines: 3 + 3 + 2.
    float w = LayOutText("你", Settings(1000)).preferredSize.x;
    ASSERT_GT(w, 0);
    auto cjk = LayOutText("你好世界你好世界", Settings(w * 3.5f));
    EXPECT_EQ(cjk.lineCount, 3);
    EXPECT_LE(cjk.preferredSize.x, w * 3.5f);
    // Measures the first two words and allows one unit more, so the break falls at the space after
    // brave.
    auto latin =
        LayOutText("hello brave new world",
                   Settings(LayOutText("hello brave", Settings(1000)).preferredSize.x + 1));
    EXPECT_EQ(latin.lineCount, 2);
    // Closing punctuation never starts a line.
    auto punct = LayOutText("你好，", Settings(w * 2.2f));
    EXPECT_EQ(punct.lineCount, 2);
    // The newline at the end opens an empty third line.
    EXPECT_EQ(LayOutText("a\nb\n", Settings(1000)).lineCount, 3);
    TextSettings nowrap = Settings(w);
    nowrap.wrap = false;
    EXPECT_EQ(LayOutText("你好世界", nowrap).lineCount, 1);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
    auto left = LayOutText("你好", Settings(600, TextAnchor::MiddleLeft));
    auto right = LayOutText("你好", Settings(600, TextAnchor::MiddleRight));
    auto center = LayOutText("你好", Settings(600, TextAnchor::MiddleCenter));
    ASSERT_EQ(left.glyphs.size(), 2u);
    EXPECT_LT(left.glyphs[0].quad.x, 10);
    EXPECT_GT(right.glyphs[1].quad.xMax(), 590);
    float mid = (center.glyphs[0].quad.x + center.glyphs[1].quad.xMax()) / 2;
    EXPECT_NEAR(mid, 300, 4);
    auto top = LayOutText("你", Settings(600, TextAnchor::UpperLeft));
    auto bottom = LayOutText("你", Settings(600, TextAnchor::LowerLeft));
    // With y pointing up, the top line lies near 300 and the bottom line near 0.
    EXPECT_GT(top.glyphs[0].quad.yMin(), 250);
    EXPECT_LT(bottom.glyphs[0].quad.yMax(), 50);

    // The end (where a caret goes) follows trailing spaces, sits mid-line, and for an empty
    // text lies where the alignment would start it.
    EXPECT_GE(left.end.x, left.glyphs[1].quad.xMax());
    EXPECT_GT(LayOutText("你好  ", Settings(600, TextAnchor::MiddleLeft)).end.x, left.end.x + 10);
    EXPECT_NEAR(top.end.y, top.glyphs[0].quad.center().y, 6);
    EXPECT_NEAR(LayOutText("", Settings(600, TextAnchor::MiddleRight)).end.x, 600, 1);
    EXPECT_NEAR(LayOutText("", Settings(600, TextAnchor::MiddleCenter)).end.y, 150, 1);
}

TEST_F(TextLayoutTest, TextWidgetCachesLayoutUntilSomethingChanges) {
    auto* canvas = uitest::MakeCanvas();
    auto* o = uitest::MakeRect(canvas->gameObject(), "T", {200, 200}, {300, 100});
    auto* t = o->AddComponent<Text>();
    t->SetText("<color=red>红色</color>文字");
    const TextLayout* first = &t->layout();
    size_t glyphs = first->glyphs.size();
    // Only visible characters become glyphs; the markup adds none.
    EXPECT_EQ(glyphs, 4u);
    EXPECT_TRUE(first->glyphs[0].tagged);
    EXPECT_FALSE(first->glyphs[2].tagged);
    EXPECT_EQ(t->visibleText(), "红色文字");
    // Copied as a number before the changes, since the layout behind the pointer may be rebuilt.
    float x0 = first->glyphs[0].quad.x;
    t->SetAlignment(TextAnchor::UpperRight);
    EXPECT_GT(t->layout().glyphs[0].quad.x, x0);
    // Resizing goes through the RectTransform and not through a setter of the text, and the cached
    // layout has to be renewed all the same.
    RectTransform::Of(o)->SetSizeDelta({600, 100});
    EXPECT_GT(t->layout().glyphs[0].quad.x, x0 + 100);
}

TEST_F(TextLayoutTest, BestFitShrinksUntilTheTextFitsAndStopsAtTheSmallestSize) {
    auto* canvas = uitest::MakeCanvas();
    auto* o = uitest::MakeRect(canvas->gameObject(), "T", {200, 200}, {120, 40});
    auto* t = o->AddComponent<Text>();
    t->SetFontSize(30);
    // Without wrapping the text stays on one line, so the width of 120 is the limit that forces it
    // to shrink.
    t->SetWrap(false);
    t->SetText("12");
    t->SetBestFit(true);
    EXPECT_EQ(t->laidOutFontSize(), 30);  // fits as it is
    t->SetText("123456789012");
    EXPECT_LT(t->laidOutFontSize(), 30);
    EXPECT_LE(t->preferredWidth(), 120);
    EXPECT_EQ(t->fontSize(), 30);  // the asked size stays for the next text
    t->SetMinFontSize(20);
    t->SetText(std::string(40, '8'));
    EXPECT_EQ(t->laidOutFontSize(), 20);  // overflows at the floor rather than vanish
    EXPECT_GT(t->preferredWidth(), 120);
    // With wrapping it is the height that must fit.
    t->SetWrap(true);
    t->SetMinFontSize(6);
    t->SetText("你好世界你好世界你好世界");
    EXPECT_LE(t->preferredHeight(), 40);
}

// Shadow and outline copies are drawn before the text, in their own colour, following its alpha.
TEST_F(TextLayoutTest, ShadowAndOutlineDrawCopiesBehindTheText) {
    auto* canvas = uitest::MakeCanvas();
    auto* o = uitest::MakeRect(canvas->gameObject(), "T", {200, 200}, {300, 100});
    auto* t = o->AddComponent<Text>();
    t->SetText("你");
    t->SetColor({1, 1, 1, 0.5f});
    DrawList list;
    BuildDrawList(list);
    ASSERT_EQ(list.size(), 1u);
    // Taken by value, because the list is rebuilt below and this corner is the reference for both
    // the shadow's offset and the final text quad.
    const Vec2 plain = list.quads[0].corners[0];
    auto* shadow = o->AddComponent<Shadow>();
    shadow->effectColor = {0, 0, 0, 1};
    shadow->effectDistance = {2, -3};
    auto* ring = o->AddComponent<Outline>();
    ring->effectColor = {1, 0, 0, 1};
    // Building again replaces the old contents of the list; if it appended, the count below would
    // be 11 and not 10.
    BuildDrawList(list);
    ASSERT_EQ(list.size(), 1u + 1u + 8u);
    // The effect's alpha is multiplied by that of the text: 1 × 0.5 = 0.5.
    EXPECT_EQ(list.quads[0].color, (Color{0, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(list.quads[0].corners[0].x, plain.x + 2);
    EXPECT_FLOAT_EQ(list.quads[0].corners[0].y, plain.y - 3);
    for (size_t i = 1; i < 9; ++i) EXPECT_EQ(list.quads[i].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(list.quads.back().color, (Color{1, 1, 1, 0.5f}));  // the text itself last
    EXPECT_EQ(list.quads.back().corners[0], plain);
    ring->SetEnabled(false);
    BuildDrawList(list);
    // Disabling the outline takes away its eight copies and leaves the shadow and the text.
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
