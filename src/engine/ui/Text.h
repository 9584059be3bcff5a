#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine::ui {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A run of text in one style, from rich-text parsing.
struct TextRun {
    std::u32string text;
    Color color;
    bool hasColor = false;  // false: the widget's own colour
    bool bold = false;
};

/// Splits rich text into styled runs. Understood: `<color=NAME>`, `<color=#RRGGBB>`,
/// `<color=#RRGGBBAA>` ... `</color>` and `<b>` ... `</b>`, nested. A tag that is not one of
/// these, is not closed, or is closed out of order is shown as plain text. Invalid UTF-8 bytes
/// become U+FFFD. `baseBold` is the widget's own weight.
std::vector<TextRun> ParseRichText(std::string_view utf8, bool richText, bool baseBold = false);

/// Decodes UTF-8 (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
/// Named colours of rich text ("red", "white", ...). False when unknown.
bool NamedColor(std::string_view name, Color& out);

/// How a text is laid out.
struct TextSettings {
    int fontSize = 28;
    bool bold = false;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Wrap at the rectangle's width; otherwise lines run past it.
    bool wrap = true;
    float lineSpacing = 1;
    /// The rectangle to lay out in (local space).
    Rect rect;
    Color color = Color::White();
};

/// One glyph placed by layout, in the text rectangle's local space.
struct PlacedGlyph {
    Rect quad;
    std::shared_ptr<Texture> texture;
    UVRect uv;
    Color color;
    /// Coloured by a rich-text tag (else the widget's colour).
    bool tagged = false;
};

/// The result of laying out a text.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    int lineCount = 0;
    /// Width of the widest line and the height of all lines.
    Vec2 preferredSize;
    /// Where the next character would go: the pen after the last character (spaces count) and
    /// the middle of the last line's font box. Set for an empty text too, by the alignment.
    Vec2 end;
};

/// Lays out `utf8` with the fonts of the current application (engine::text::FontLibrary).
/// Line breaks at '\n'; wrapping breaks at spaces, or between any two CJK characters, or inside
/// a word that is wider than the line.
TextLayout LayOutText(std::string_view utf8, const TextSettings& settings);

/// A text widget: UTF-8 text in the CJK font, size, colour, alignment, wrapping, rich text.
/// Layout is cached until the text, a setting or the rectangle changes.
class Text : public Graphic {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string t);

    int fontSize() const { return settings_.fontSize; }
    void SetFontSize(int size);
    bool bold() const { return settings_.bold; }
    void SetBold(bool b);
    bool richText() const { return settings_.richText; }
    void SetRichText(bool r);
    TextAnchor alignment() const { return settings_.alignment; }
    void SetAlignment(TextAnchor a);
    bool wrap() const { return settings_.wrap; }
    void SetWrap(bool w);
    float lineSpacing() const { return settings_.lineSpacing; }
    void SetLineSpacing(float s);
    /// Shrink to fit: when the text at `fontSize` overflows its rectangle (wider than it with
    /// `wrap` off, taller than it otherwise), it is laid out at the largest size down to
    /// `minFontSize` that fits; below that it overflows at `minFontSize`.
    bool bestFit() const { return bestFit_; }
    void SetBestFit(bool b);
    int minFontSize() const { return minFontSize_; }
    void SetMinFontSize(int size);
    /// The size the current layout uses (`fontSize` unless shrunk to fit).
    int laidOutFontSize();

    /// The laid-out text (layout runs now when stale).
    const TextLayout& layout();
    /// The size the text would like: widest line by total height (no wrapping when `wrap` is off).
    Vec2 preferredSize();
    float preferredWidth() { return preferredSize().x; }
    float preferredHeight() { return preferredSize().y; }

    /// Text with rich-text tags removed (what a reader sees).
    std::string visibleText() const;

  protected:
    void Populate(const DrawContext& ctx, const Affine2& toWorld) override;

  private:
    void Invalidate() { dirty_ = true; }

    std::string text_;
    TextSettings settings_;
    bool bestFit_ = false;
    int minFontSize_ = 10;
    int laidOutFontSize_ = 0;
    TextLayout layout_;
    bool dirty_ = true;
    uint64_t rectVersion_ = 0;
    Rect laidOutRect_;
};

/// Draws the text of its object's `Text` once more behind it in `effectColor`, moved by
/// `effectDistance` (design units; y up, so a negative y drops the shadow below): a drop shadow
/// that lifts a light label off a light background.
class Shadow : public Component {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1.5f, -1.5f};
};

/// Rings its object's text with `effectColor`: the text drawn behind itself eight times, moved
/// by `effectDistance` along both axes and the diagonals. The label keeps its colour and reads
/// on any background.
class Outline : public Component {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1.5f, 1.5f};
};

}  // namespace engine::ui
