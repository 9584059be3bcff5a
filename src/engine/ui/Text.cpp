/*
 * Turns UTF-8 strings with simple colour and bold tags into positioned glyphs and draws them.
 * DecodeUtf8 yields code points, ParseRichText splits them into styled runs, and LayOutText wraps
 * and places them in a rectangle. The Text widget caches that result in layout(), which its size
 * queries and Populate go through, and redoes it when marked dirty or when its rectangle changes.
 * Glyph colours matter only for tagged text; the rest takes the widget's colour at drawing time.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>

#include "engine/text/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// ---- UTF-8 ----

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // Enough for the worst case, as each byte yields at most one code point.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE4 >> 4 is 14, so three bytes. A stray continuation
        // byte matches no pattern and gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Bad input costs one replacement character and one byte, so decoding resumes at the next
        // possible lead byte. A three-byte character cut after two bytes becomes two U+FFFD.
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length. C0 80 decodes to 0, below the two-byte minimum of 0x80, and
        // is refused.
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Writes the shortest form for each code point: U+00E9 becomes C3 A9. It does not validate, so it
// relies on input such as DecodeUtf8 produces.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---- rich text ----

bool NamedColor(std::string_view name, Color& out) {
    struct Named {
        const char* name;
        uint32_t rgba;
    };
    // Colours are packed as RRGGBBAA. Names must be lower case here, because only the searched
    // name is folded.
    static const Named kNames[] = {
        {"aqua", 0x00ffffff},    {"black", 0x000000ff},     {"blue", 0x0000ffff},
        {"brown", 0xa52a2aff},   {"cyan", 0x00ffffff},      {"darkblue", 0x0000a0ff},
        {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},     {"grey", 0x808080ff},
        {"gray", 0x808080ff},    {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
        {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},    {"navy", 0x000080ff},
        {"olive", 0x808000ff},   {"orange", 0xffa500ff},    {"purple", 0x800080ff},
        {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff},    {"teal", 0x008080ff},
        {"white", 0xffffffff},   {"yellow", 0xffff00ff},
    };
    for (auto& n : kNames) {
        // Equal lengths are required first, so a prefix does not match and the loop below stays
        // inside both strings.
        if (name.size() != std::char_traits<char>::length(n.name)) continue;
        bool eq = true;
        for (size_t i = 0; i < name.size() && eq; ++i)
            eq = std::tolower(static_cast<unsigned char>(name[i])) == n.name[i];
        if (!eq) continue;
        out = {((n.rgba >> 24) & 0xff) / 255.0f, ((n.rgba >> 16) & 0xff) / 255.0f,
               ((n.rgba >> 8) & 0xff) / 255.0f, (n.rgba & 0xff) / 255.0f};
        return true;
    }
    // `out` is left untouched when no name matches.
    return false;
}

namespace {

bool ParseHexColor(std::u32string_view v, Color& out) {
    // Accepts #RRGGBB and #RRGGBBAA only; short forms such as #fff are refused.
    if (v.empty() || v[0] != U'#' || (v.size() != 7 && v.size() != 9)) return false;
    uint32_t value = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        char32_t c = v[i];
        int d = (c >= U'0' && c <= U'9')   ? static_cast<int>(c - U'0')
                : (c >= U'a' && c <= U'f') ? static_cast<int>(c - U'a' + 10)
                : (c >= U'A' && c <= U'F') ? static_cast<int>(c - U'A' + 10)
                                           : -1;
        if (d < 0) return false;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    // Six digits mean opaque: ff8000 becomes ff8000ff, which is red 1, green about 0.5, blue 0,
    // alpha 1.
    if (v.size() == 7) value = value << 8 | 0xff;
    out = {((value >> 24) & 0xff) / 255.0f, ((value >> 16) & 0xff) / 255.0f,
           ((value >> 8) & 0xff) / 255.0f, (value & 0xff) / 255.0f};
    return true;
}

// A piece of the decoded text. The span of a tag includes its angle brackets, so a tag that finds
// no partner can be shown exactly as written.
struct Token {
    enum Kind { Chars, OpenColor, CloseColor, OpenBold, CloseBold } kind = Chars;
    size_t begin = 0, end = 0;  // span in the decoded text
    Color color;
    bool matched = false;
};

/// Recognises a tag starting at text[i] ('<'); returns its end (one past '>') or 0.
size_t ReadTag(const std::u32string& t, size_t i, Token& tok) {
    // Takes the nearest '>', so in "a < b <b>" the first '<' yields the unknown body " b <b" and
    // returns 0. The caller then moves on one character and still finds the real tag.
    size_t close = t.find(U'>', i);
    if (close == std::u32string::npos) return 0;
    std::u32string_view body(t.data() + i + 1, close - i - 1);
    // Tag names are case-sensitive, unlike colour names.
    if (body == U"b") {
        tok.kind = Token::OpenBold;
    } else if (body == U"/b") {
        tok.kind = Token::CloseBold;
    } else if (body == U"/color") {
        tok.kind = Token::CloseColor;
    } else if (body.size() > 6 && body.substr(0, 6) == U"color=") {
        std::u32string_view v = body.substr(6);
        // Quotes are optional but must come as a pair; a single one stays in the value and makes
        // it invalid.
        if (v.size() >= 2 && v.front() == U'"' && v.back() == U'"') v = v.substr(1, v.size() - 2);
        Color c;
        bool ok = ParseHexColor(v, c);
        if (!ok) {
            std::string ascii;
            for (char32_t ch : v) {
                // Checked before narrowing to char, which could otherwise turn a foreign character
                // into a letter of a colour name.
                if (ch > 0x7f) return 0;
                ascii.push_back(static_cast<char>(ch));
            }
            ok = NamedColor(ascii, c);
        }
        if (!ok) return 0;
        tok.kind = Token::OpenColor;
        tok.color = c;
    } else {
        return 0;
    }
    return close + 1;
}

}  // namespace

// Works in three passes: split into tokens, pair the tags, then emit runs. Tags are paired before
// anything is emitted because an opening tag counts only if its close turns up later.
std::vector<TextRun> ParseRichText(std::string_view utf8, bool richText, bool baseBold) {
    std::u32string t = DecodeUtf8(utf8);
    std::vector<TextRun> runs;
    if (!richText) {
        // White with hasColor false is a placeholder; such text is drawn in the widget's colour.
        if (!t.empty()) runs.push_back({std::move(t), Color::White(), false, baseBold});
        return runs;
    }
    // Tokenise: tags the parser knows, everything else characters.
    std::vector<Token> tokens;
    size_t i = 0, charStart = 0;
    // Closes the pending stretch of plain characters; an empty stretch, as between two adjacent
    // tags, adds no token.
    auto flushChars = [&](size_t upto) {
        if (upto > charStart) tokens.push_back({Token::Chars, charStart, upto});
    };
    while (i < t.size()) {
        if (t[i] == U'<') {
            Token tag;
            size_t end = ReadTag(t, i, tag);
            if (end) {
                flushChars(i);
                tag.begin = i;
                tag.end = end;
                tokens.push_back(tag);
                i = end;
                charStart = i;
                continue;
            }
        }
        ++i;
    }
    flushChars(t.size());

    // Match tags: a close must pair with the innermost open tag; anything else stays text.
    std::vector<size_t> stack;
    for (size_t k = 0; k < tokens.size(); ++k) {
        Token& tok = tokens[k];
        if (tok.kind == Token::OpenColor || tok.kind == Token::OpenBold) {
            stack.push_back(k);
        } else if (tok.kind == Token::CloseColor || tok.kind == Token::CloseBold) {
            Token::Kind want = tok.kind == Token::CloseColor ? Token::OpenColor : Token::OpenBold;
            // Only the top of the stack is tried. In "<b>x<color=red>y</b>" the open colour tag
            // blocks the close, so none of the three tags match and the whole string is shown
            // literally.
            if (!stack.empty() && tokens[stack.back()].kind == want) {
                tokens[stack.back()].matched = true;
                tok.matched = true;
                stack.pop_back();
            }
        }
    }

    // Emit runs with the style stack of matched tags.
    struct Style {
        Color color;
        bool hasColor;
        bool bold;
    };
    // The bottom entry is the widget's own style, so back() is valid before the first tag.
    std::vector<Style> styles{{Color::White(), false, baseBold}};
    auto append = [&](size_t b, size_t e) {
        const Style& s = styles.back();
        // Joins neighbours of equal style. "x</b>y" makes three tokens but a single run, as the
        // unmatched tag is ordinary text.
        if (!runs.empty() && runs.back().bold == s.bold && runs.back().hasColor == s.hasColor &&
            runs.back().color == s.color) {
            runs.back().text.append(t, b, e - b);
        } else {
            runs.push_back({t.substr(b, e - b), s.color, s.hasColor, s.bold});
        }
    };
    for (auto& tok : tokens) {
        if (tok.kind == Token::Chars || !tok.matched) {
            append(tok.begin, tok.end);
            continue;
        }
        // Starts from a copy of the enclosing style, so colour inside bold stays bold and the pop
        // on closing restores both.
        Style s = styles.back();
        switch (tok.kind) {
            case Token::OpenColor:
                s.color = tok.color;
                s.hasColor = true;
                styles.push_back(s);
                break;
            case Token::OpenBold:
                s.bold = true;
                styles.push_back(s);
                break;
            default:
                if (styles.size() > 1) styles.pop_back();
                break;
        }
    }
    return runs;
}

// ---- layout ----

namespace {

// Covers kana and CJK punctuation as well as ideographs, then Hangul syllables, compatibility
// ideographs, fullwidth forms and the supplementary ideographs.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
}

/// Punctuation that never starts a line.
bool NoBreakBefore(char32_t c) {
    // Consulted only for breaks next to a CJK character; a break after a space is allowed whatever
    // follows.
    static const std::u32string_view kClosing = U"，。、；：？！）》」』】〕”’…—·,.;:?!)]}";
    return kClosing.find(c) != std::u32string_view::npos;
}

// One character waiting to be placed. The glyph pointer refers to the font library's own object,
// so it must stay valid until the placement loop at the end of LayOutText has run.
struct Item {
    char32_t cp;
    const text::Glyph* glyph;
    float advance;
    Color color;
    bool tagged;
    bool bold;
};

}  // namespace

// First fills lines using plain advances, then measures them, and finally places glyphs from the
// top line down. The block's height must be known before middle or bottom alignment can fix the
// first baseline.
TextLayout LayOutText(std::string_view utf8, const TextSettings& st) {
    TextLayout out;
    auto& fonts = text::FontLibrary::Current();
    const int size = std::clamp(st.fontSize, 1, 256);
    // The base weight sets the metrics for the whole block, so a bold tag does not change the line
    // height.
    text::FontMetrics fm = fonts.Metrics(size, st.bold);
    const float lineHeight = fm.lineHeight * st.lineSpacing;

    std::vector<TextRun> runs = ParseRichText(utf8, st.richText, st.bold);
    // Lines of items; a new line starts at '\n' or where wrapping breaks.
    std::vector<std::vector<Item>> lines(1);
    // A rectangle without width would otherwise push every character onto its own line.
    const bool wrap = st.wrap && st.rect.width > 0;
    float penX = 0;
    size_t lastBreak = 0;  // index in the current line where a new line may start (0: none)
    auto lineWidth = [](const std::vector<Item>& line) {
        float w = 0, trimmed = 0;
        for (auto& it : line) {
            // Trailing blanks do not count: advances of 10, 10 and a space of 5 measure 20, so
            // centred and right-aligned lines are not shifted by them.
            w += it.advance;
            if (it.cp != U' ' && it.cp != U'\t') trimmed = w;
        }
        return trimmed;
    };
    for (auto& run : runs) {
        for (char32_t cp : run.text) {
            if (cp == U'\r') continue;
            if (cp == U'\n') {
                lines.emplace_back();
                penX = 0;
                lastBreak = 0;
                continue;
            }
            // A tab borrows the space glyph but keeps its own code, and so offers no break after
            // it.
            const text::Glyph& g = fonts.GetGlyph(cp == U'\t' ? U' ' : cp, size, run.bold);
            float adv = g.advance;
            auto& line = lines.back();
            // Break opportunities: after a space, before or after a CJK character.
            if (!line.empty()) {
                char32_t last = line.back().cp;
                bool canBreak = last == U' ' || ((IsCjk(cp) || IsCjk(last)) && !NoBreakBefore(cp));
                // Skipping spaces puts the break after a whole run of them, so the next line
                // starts with a visible character.
                if (canBreak && cp != U' ') lastBreak = line.size();
            }
            // Spaces may hang past the edge without wrapping. A first character wider than the
            // rectangle stays where it is, since moving it would only leave an empty line.
            if (wrap && !line.empty() && cp != U' ' && penX + adv > st.rect.width) {
                std::vector<Item> carry;
                // Moves the unfinished word down. With advances of 10 and a width of 40, "ab cd"
                // overflows at d; the break index is 3, so c is carried over and d follows it.
                // Without a break point the word is cut before the current character.
                if (lastBreak > 0) {
                    carry.assign(line.begin() + static_cast<long>(lastBreak), line.end());
                    line.resize(lastBreak);
                }
                // Adding a line can reallocate `lines`, which invalidates the `line` reference;
                // from here on only lines.back() may be used.
                lines.emplace_back(std::move(carry));
                penX = 0;
                for (auto& it : lines.back()) penX += it.advance;
                lastBreak = 0;
            }
            lines.back().push_back(
                {cp, &g, adv, run.hasColor ? run.color : Color::White(), run.hasColor, run.bold});
            penX += adv;
        }
    }

    out.lineCount = static_cast<int>(lines.size());
    float widest = 0;
    for (auto& line : lines) widest = std::max(widest, lineWidth(line));
    // There is at least one line, so empty text still has the height of one.
    float total = lines.size() * lineHeight;
    out.preferredSize = {widest, total};

    const Rect& r = st.rect;
    // Depends on the anchors being numbered row by row, left to right from the top: 5 gives column
    // 2 and row 1, the middle right.
    int col = static_cast<int>(st.alignment) % 3;
    int row = static_cast<int>(st.alignment) / 3;
    // The y axis points up, so bottom alignment adds the block's height to yMin. With top 100,
    // line height 24, ascent 16 and descent 4, the first baseline is 100 - 2 - 16 = 82.
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total / 2 : r.yMin() + total;
    // Centre the font's own box within each line's height.
    float baseline = top - (lineHeight - (fm.ascent + fm.descent)) / 2 - fm.ascent;
    for (auto& line : lines) {
        float w = lineWidth(line);
        float x = col == 0 ? r.xMin() : col == 1 ? r.center().x - w / 2 : r.xMax() - w;
        char32_t left = 0;
        for (auto& it : line) {
            // Kerning pairs are a Latin affair; asking the font for CJK pairs costs a glyph
            // load each time for nothing.
            if (left && left < 0x2E80 && it.cp < 0x2E80)
                x += fonts.Kerning(left, it.cp, size, it.bold);
            const text::Glyph& g = *it.glyph;
            // Characters with no picture, such as spaces, only move the pen.
            if (g.texture && g.width > 0 && g.height > 0) {
                PlacedGlyph pg;
                // The quad's y is its lower edge. With bearingY 12 and height 14 the glyph reaches
                // from 2 below the baseline to 12 above it.
                pg.quad = {x + g.bearingX, baseline + g.bearingY - g.height, g.width, g.height};
                pg.texture = g.texture;
                pg.uv = g.uv;
                pg.color = it.color;
                pg.tagged = it.tagged;
                out.glyphs.push_back(std::move(pg));
            }
            x += it.advance;
            left = it.cp;
        }
        // Overwritten for each line, so it ends as the pen position after the last one, trailing
        // spaces included, halfway between ascent and descent.
        out.end = {x, baseline + (fm.ascent - fm.descent) / 2};
        baseline -= lineHeight;
    }
    return out;
}

// ---- widget ----

void Text::SetText(std::string t) {
    // Like the other setters, ignores an unchanged value, so code may set it every frame without
    // forcing a new layout.
    if (t == text_) return;
    text_ = std::move(t);
    Invalidate();
}
void Text::SetFontSize(int size) {
    if (size == settings_.fontSize) return;
    settings_.fontSize = size;
    Invalidate();
}
void Text::SetBold(bool b) {
    if (b == settings_.bold) return;
    settings_.bold = b;
    Invalidate();
}
void Text::SetRichText(bool r) {
    if (r == settings_.richText) return;
    settings_.richText = r;
    Invalidate();
}
void Text::SetAlignment(TextAnchor a) {
    if (a == settings_.alignment) return;
    settings_.alignment = a;
    Invalidate();
}
void Text::SetWrap(bool w) {
    if (w == settings_.wrap) return;
    settings_.wrap = w;
    Invalidate();
}
void Text::SetLineSpacing(float s) {
    if (s == settings_.lineSpacing) return;
    settings_.lineSpacing = s;
    Invalidate();
}

void Text::SetBestFit(bool b) {
    if (b == bestFit_) return;
    bestFit_ = b;
    Invalidate();
}
void Text::SetMinFontSize(int size) {
    if (size == minFontSize_) return;
    minFontSize_ = size;
    Invalidate();
}

const TextLayout& Text::layout() {
    auto* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    // The rectangle is compared as well as the flag, since a resize reaches the widget without any
    // setter being called.
    if (dirty_ || !(r == laidOutRect_)) {
        // Works on a copy, so shrinking to fit leaves the requested font size intact and the text
        // can grow back in a larger rectangle.
        TextSettings st = settings_;
        st.rect = r;
        layout_ = LayOutText(text_, st);
        if (bestFit_) {
            // One size step at a time: a label holds a few words, and the step down stops at
            // the first size that fits.
            auto fits = [&] {
                // Wrapped text is judged by height alone and unwrapped text by width alone.
                return st.wrap ? layout_.preferredSize.y <= r.height
                               : layout_.preferredSize.x <= r.width;
            };
            // Each step is a full layout: from 20 with a minimum of 12, up to eight more. At the
            // minimum the text is kept even if it does not fit, and a requested size already below
            // the minimum is not raised.
            while (!fits() && st.fontSize > std::max(1, minFontSize_)) {
                --st.fontSize;
                layout_ = LayOutText(text_, st);
            }
        }
        settings_.rect = r;
        laidOutFontSize_ = st.fontSize;
        laidOutRect_ = r;
        dirty_ = false;
    }
    return layout_;
}

int Text::laidOutFontSize() {
    // The size is a product of the layout, so the cache must be brought up to date first.
    layout();
    return laidOutFontSize_;
}

Vec2 Text::preferredSize() {
    // Measured for the current rectangle: the height of wrapped text depends on the width it has
    // now, and best fit reports the reduced size.
    return layout().preferredSize;
}

std::string Text::visibleText() const {
    std::u32string all;
    // Only matched tags disappear; a stray "</b>" stays, just as it does on screen. Line breaks
    // made by wrapping are not included.
    for (auto& run : ParseRichText(text_, settings_.richText)) all += run.text;
    return EncodeUtf8(all);
}

void Text::Populate(const DrawContext& ctx, const Affine2& m) {
    const TextLayout& l = layout();
    Color base = FinalColor(ctx);
    Color tint = stateTint_;
    // Effects first, so the text itself lies on top of its shadow and outline. They follow the
    // text's alpha (a fading label fades with its ring) but keep their own colour.
    auto drawCopies = [&](Color c, std::initializer_list<Vec2> offsets) {
        // An effect at alpha 0.5 on a label faded to 0.5 is drawn at 0.25. At zero the copies are
        // skipped altogether.
        c.a *= base.a;
        if (c.a <= 0) return;
        for (Vec2 d : offsets)
            for (auto& g : l.glyphs)
                ctx.AddRect(m, {g.quad.x + d.x, g.quad.y + d.y, g.quad.width, g.quad.height},
                            g.texture, g.uv, c);
    };
    if (auto* s = GetComponent<Shadow>(); s && s->enabled())
        drawCopies(s->effectColor, {s->effectDistance});
    if (auto* o = GetComponent<Outline>(); o && o->enabled()) {
        const float x = o->effectDistance.x, y = o->effectDistance.y;
        // Eight copies, on the sides and corners, make the ring. With a shadow and the text
        // itself, one glyph can cost ten rectangles.
        drawCopies(o->effectColor,
                   {{x, 0}, {-x, 0}, {0, y}, {0, -y}, {x, y}, {-x, y}, {x, -y}, {-x, -y}});
    }
    for (auto& g : l.glyphs) {
        Color c = base;
        if (g.tagged) {
            // A tag sets the colour; the widget's alpha, tint and effects still apply.
            c = {g.color.r * tint.r, g.color.g * tint.g, g.color.b * tint.b, g.color.a * base.a};
            if (auto* fx = GetComponent<ColorEffect>(); fx && fx->enabled()) {
                // Darkens without touching alpha: a strength of 0.25 leaves 75% of each channel.
                // It is repeated here because this colour was not built from `base`.
                float k = 1 - fx->strength();
                c.r *= k, c.g *= k, c.b *= k;
            }
        }
        ctx.AddRect(m, g.quad, g.texture, g.uv, c);
    }
}

}  // namespace engine::ui
