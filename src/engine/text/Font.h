#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

struct _TTF_Font;
using TTF_Font = _TTF_Font;

namespace engine::text {

/// Vertical metrics of the font at one pixel size, in pixels (= design units).
struct FontMetrics {
    float ascent = 0;      // baseline to the top of the tallest glyphs
    float descent = 0;     // baseline to the bottom, positive downwards
    float lineHeight = 0;  // recommended distance between baselines
};

/// One rasterised glyph. Coverage lives in `texture` (white, alpha = coverage) at `rect`; a glyph
/// without ink (a space) has no texture and an empty rect but still advances.
struct Glyph {
    char32_t codepoint = 0;
    float advance = 0;   // pen movement to the next glyph
    float bearingX = 0;  // pen position to the bitmap's left edge
    float bearingY = 0;  // baseline to the bitmap's top edge (positive upwards)
    float width = 0;     // bitmap size
    float height = 0;
    std::shared_ptr<Texture> texture;
    PixelRect rect;
    UVRect uv;
    bool missing = false;  // the font has no such glyph (drawn as the font's fallback box)
};

/// Glyphs wanted before their text is shown: every character of `text` at that size and weight.
struct GlyphRequest {
    std::u32string text;
    int pixelSize = 28;
    bool bold = false;
};

/// The application's fonts: one CJK-capable face found through fontconfig (with a list of
/// well-known fallback paths), opened once and set to each pixel size and weight as it is used,
/// with glyphs rasterised once into shared atlas pages. Reach it through FontLibrary::Current().
///
/// Thread contract: the application's library is main thread only. A worker may make a library
/// of its own, use it alone (Rasterise) and hand it over, finished, to the main thread, which
/// takes its glyphs in with Merge. Faces are opened and closed under one process-wide lock (the
/// font engine's library is shared by every face); glyphs of different faces are made at once.
///
/// Without any usable font file the library still answers: metrics are proportional to the size
/// and every glyph is an ink-less box-wide advance, so layout works (and says so once in the log).
class FontLibrary {
  public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The current application's library.
    static FontLibrary& Current();

    /// Uses this font file instead of the one fontconfig finds (closes every opened size).
    /// Returns false, keeping the previous face, when the file cannot be opened.
    bool SetFontFile(const std::string& path);
    /// The file in use; empty when no font could be opened.
    const std::string& fontFile();
    bool available();

    /// Sizes are clamped to 1..256 pixels.
    FontMetrics Metrics(int pixelSize, bool bold = false);
    /// The glyph of `codepoint`, rasterised on first use. The reference stays valid for the
    /// library's lifetime.
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize, bool bold = false);
    /// Kerning adjustment between two glyphs, pixels (0 when the face has none).
    float Kerning(char32_t left, char32_t right, int pixelSize, bool bold = false);

    /// Atlas pages made so far: shared pages of 512 x 128, and a page of its own for a glyph larger
    /// than that.
    const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }
    size_t cachedGlyphCount() const { return glyphs_.size(); }
    /// Forgets every rasterised glyph and page (benchmarks measure uncached layout with it).
    void ClearGlyphCache();

    /// Makes every glyph the requests name (a worker's library, before it is handed over).
    void Rasterise(const std::vector<GlyphRequest>& requests);
    /// Takes in the glyphs of a library made elsewhere with the same font file: glyphs this one
    /// lacks, their full pages (the glyphs of its partly filled page are copied into this
    /// library's shared page), and the face and its sizes when this one has opened none yet (it
    /// then never searches for a font itself). Glyphs it already has stay; a library of another
    /// font file is dropped. Main thread.
    void Merge(FontLibrary&& other);

    /// The file fontconfig picks for Chinese text, or the first fallback path that exists.
    static std::string FindCjkFontFile();

  private:
    struct Face;
    struct Page;
    /// The metrics of that size and weight, with the shared face set to it.
    Face* FaceFor(int pixelSize, bool bold);
    /// Sets the shared face to that size and weight; null when there is none.
    TTF_Font* Use(int pixelSize, bool bold);
    void CloseFont();
    bool EnsureOpenable();
    bool Place(int w, int h, PixelRect& out, std::shared_ptr<Texture>& page);
    /// Copies a glyph of another library's page into this library's pages.
    void MoveGlyphHere(Glyph& glyph);

    bool searched_ = false;
    bool warnedMissing_ = false;
    std::string file_;
    TTF_Font* font_ = nullptr;  // the one open face
    int fontSize_ = 0;
    bool fontBold_ = false;
    std::unordered_map<uint32_t, std::unique_ptr<Face>> faces_;  // key: size << 1 | bold
    std::unordered_map<uint64_t, Glyph> glyphs_;  // key: codepoint << 16 | size << 1 | bold
    std::vector<std::shared_ptr<Texture>> pages_;
    // Shelf packing state of the shared page being filled (index into pages_, -1: none yet).
    int sharedPage_ = -1;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace engine::text
