#include "engine/text/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"

namespace engine::text {

namespace {

// Shared glyph pages are 512 wide and 128 tall (256 KB), a few shelves of text each: the main
// screen's text fills about a page and a half, where one 1024 x 1024 page held 4 MB from the
// first glyph on. A glyph taller than a shelf page gets a page of its own.
constexpr int kPageWidth = 512;
constexpr int kPageHeight = 128;
// The largest glyph kept (256-pixel text with its bold outline fits).
constexpr int kMaxGlyphSide = 1024;
constexpr int kPadding = 1;

/// SDL_ttf's start and stop, and every face's opening and closing, touch the one font-engine
/// library all faces share: one at a time, whichever thread.
std::mutex& FaceLock() {
    static std::mutex lock;
    return lock;
}

TTF_Font* OpenFace(const std::string& file, int pixelSize) {
    std::lock_guard lock(FaceLock());
    return TTF_OpenFontIndex(file.c_str(), pixelSize, 0);
}

void CloseFace(TTF_Font* font) {
    std::lock_guard lock(FaceLock());
    TTF_CloseFont(font);
}

void LogLine(LogType type, const std::string& line) {
    if (App* app = App::TryCurrent()) {
        app->console().Write(type, line);
    } else {
        // The line is passed as an argument, not as the format, so a percent sign in a font path
        // is printed as it is.
        SDL_Log("%s", line.c_str());
    }
}

// Two common characters stand as a sample for Chinese coverage. The character set still belongs to
// the pattern, so it isn't destroyed here.
bool HasChinese(FcPattern* font) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    return FcCharSetHasChar(cs, 0x4E2D) && FcCharSetHasChar(cs, 0x6587);  // 中 文
}

// Fontconfig's string belongs to the pattern; the copy returned here outlives FcPatternDestroy.
// Empty when the pattern names no file.
std::string FileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
    return reinterpret_cast<const char*>(file);
}

}  // namespace

/// The metrics of one size and weight of the shared face. `font` is the library's one face,
/// set to this size and weight by Use() before each call into it (null without a font file).
struct FontLibrary::Face {
    TTF_Font* font = nullptr;
    FontMetrics metrics;
};

FontLibrary::FontLibrary() {
    std::lock_guard lock(FaceLock());
    if (TTF_Init() != 0)
        LogLine(LogType::Error, std::string("SDL_ttf failed to start: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    faces_.clear();
    CloseFont();
    std::lock_guard lock(FaceLock());
    TTF_Quit();
}

void FontLibrary::CloseFont() {
    if (font_) CloseFace(font_);
    font_ = nullptr;
    fontSize_ = 0;
    fontBold_ = false;
}

TTF_Font* FontLibrary::Use(int pixelSize, bool bold) {
    if (!font_) return nullptr;
    // Setting a size makes SDL_ttf drop its cached glyphs, so it's done only on a change. When it
    // fails, fontSize_ keeps the old value and the last line returns null: with the face at 16, a
    // failed request for 24 leaves 16, which doesn't match.
    if (pixelSize != fontSize_ && TTF_SetFontSize(font_, pixelSize) == 0) fontSize_ = pixelSize;
    if (bold != fontBold_) {
        TTF_SetFontStyle(font_, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        fontBold_ = bold;
    }
    return fontSize_ == pixelSize ? font_ : nullptr;
}

FontLibrary& FontLibrary::Current() {
    return App::Current().State<FontLibrary>();
}

std::string FontLibrary::FindCjkFontFile() {
    std::string found;
    // A private configuration, destroyed afterwards, so nothing of fontconfig outlives the search.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
        if (pattern) {
            // Fontconfig needs both substitutions applied to the pattern before it can sort fonts
            // against it.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            // The best match may still lack Chinese (a system without CJK fonts matches any sans);
            // walk the sorted list for the first face that covers it.
            FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
            if (set) {
                for (int i = 0; i < set->nfont && found.empty(); ++i) {
                    // This makes a new pattern that belongs to the loop, so each pass destroys it;
                    // the ones in the set are freed with the set.
                    FcPattern* font = FcFontRenderPrepare(config, pattern, set->fonts[i]);
                    if (!font) continue;
                    if (HasChinese(font)) {
                        std::string file = FileOf(font);
                        if (!file.empty() && std::filesystem::exists(file)) found = file;
                    }
                    FcPatternDestroy(font);
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    }
    if (!found.empty()) return found;
    static const char* const kFallbacks[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    // These paths are tested for existence only, not for Chinese coverage. With the error code, a
    // path that can't be queried counts as absent instead of throwing.
    for (const char* path : kFallbacks) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

bool FontLibrary::EnsureOpenable() {
    if (searched_) return !file_.empty();
    searched_ = true;
    TraceSpan span("font: find the file");
    std::string file = FindCjkFontFile();
    span.End();
    if (file.empty()) {
        LogLine(LogType::Error,
                "No font file found for Chinese text; text is laid out without ink");
        return false;
    }
    TTF_Font* probe = OpenFace(file, 16);
    if (!probe) {
        LogLine(LogType::Error, "Font '" + file + "' couldn't be opened: " + TTF_GetError());
        return false;
    }
    CloseFace(probe);
    file_ = file;
    return true;
}

bool FontLibrary::SetFontFile(const std::string& path) {
    TTF_Font* probe = OpenFace(path, 16);
    if (!probe) {
        LogLine(LogType::Error, "Font '" + path + "' couldn't be opened: " + TTF_GetError());
        return false;
    }
    CloseFace(probe);
    faces_.clear();
    CloseFont();
    ClearGlyphCache();
    file_ = path;
    searched_ = true;
    return true;
}

const std::string& FontLibrary::fontFile() {
    EnsureOpenable();
    return file_;
}

bool FontLibrary::available() {
    return EnsureOpenable();
}

FontLibrary::Face* FontLibrary::FaceFor(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 256);
    const uint32_t key = static_cast<uint32_t>(pixelSize) << 1 | (bold ? 1u : 0u);
    auto it = faces_.find(key);
    if (it != faces_.end()) {
        if (it->second->font) Use(pixelSize, bold);
        return it->second.get();
    }
    auto face = std::make_unique<Face>();
    if (EnsureOpenable() && !font_) {
        // One face for every size and weight: FreeType keeps a face's tables (and SDL_ttf its
        // cache) per open face, a few hundred kilobytes each for a CJK font.
        TraceSpan span("font: open the face");
        font_ = OpenFace(file_, pixelSize);
        span.End();
        if (font_) {
            fontSize_ = pixelSize;
            TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
        } else {
            LogLine(LogType::Error, "Font '" + file_ + "' couldn't be opened: " + TTF_GetError());
            file_.clear();
        }
    }
    face->font = Use(pixelSize, bold);
    if (face->font) {
        face->metrics.ascent = static_cast<float>(TTF_FontAscent(face->font));
        face->metrics.descent = static_cast<float>(-TTF_FontDescent(face->font));
        face->metrics.lineHeight = static_cast<float>(TTF_FontLineSkip(face->font));
    } else {
        const float s = static_cast<float>(pixelSize);
        face->metrics = {s * 0.8f, s * 0.2f, s * 1.2f};
    }
    Face* raw = face.get();
    faces_.emplace(key, std::move(face));
    return raw;
}

FontMetrics FontLibrary::Metrics(int pixelSize, bool bold) {
    // FaceFor returns an entry even without a font, so no null check is needed.
    return FaceFor(pixelSize, bold)->metrics;
}

float FontLibrary::Kerning(char32_t left, char32_t right, int pixelSize, bool bold) {
    Face* face = FaceFor(pixelSize, bold);
    if (!face->font) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(face->font, left, right));
}

void FontLibrary::Rasterise(const std::vector<GlyphRequest>& requests) {
    for (const GlyphRequest& r : requests)
        for (char32_t c : r.text) GetGlyph(c, r.pixelSize, r.bold);
}

void FontLibrary::Merge(FontLibrary&& other) {
    if (!other.searched_) return;  // it made nothing
    if (!searched_) {
        searched_ = true;
        file_ = other.file_;
    }
    if (other.file_ != file_ || file_.empty()) return;  // another font: its glyphs would not fit
    if (!font_ && other.font_) {
        font_ = std::exchange(other.font_, nullptr);
        fontSize_ = other.fontSize_;
        fontBold_ = other.fontBold_;
    }
    for (auto& [key, face] : other.faces_) {
        if (faces_.count(key)) continue;
        // Its metrics hold for this library's face of the same file; the face pointer is ours.
        face->font = face->font ? font_ : nullptr;
        faces_.emplace(key, std::move(face));
    }
    // Its full pages come as they are. The page it was still filling would stay partly empty
    // for good beside this library's own: its glyphs are copied into this library's shared page
    // instead (a library with none yet takes that page over and goes on filling it), so each
    // prefetched scene does not leave a page of empty space behind.
    std::shared_ptr<Texture> partial;
    if (other.sharedPage_ >= 0) partial = other.pages_[static_cast<size_t>(other.sharedPage_)];
    const bool adopt = partial && sharedPage_ < 0;
    for (auto& page : other.pages_) {
        if (page == partial && !adopt) continue;
        if (page == partial) {
            sharedPage_ = static_cast<int>(pages_.size());
            shelfX_ = other.shelfX_, shelfY_ = other.shelfY_, shelfH_ = other.shelfH_;
        }
        pages_.push_back(page);
    }
    for (auto& [key, glyph] : other.glyphs_) {
        if (glyphs_.count(key)) continue;
        if (partial && !adopt && glyph.texture == partial) MoveGlyphHere(glyph);
        glyphs_.emplace(key, std::move(glyph));
    }
    other.pages_.clear();
    other.faces_.clear();
    other.glyphs_.clear();
    other.pages_.clear();
}

void FontLibrary::MoveGlyphHere(Glyph& glyph) {
    const Texture& from = *glyph.texture;
    const PixelRect at = glyph.rect;
    std::shared_ptr<Texture> page;
    if (!Place(at.w, at.h, glyph.rect, page)) {
        glyph.rect = at;  // cannot happen for a glyph another library placed; keep it there
        return;
    }
    const size_t rowBytes = static_cast<size_t>(at.w) * 4;
    for (int y = 0; y < at.h; ++y)
        std::memcpy(page->pixels() + static_cast<size_t>(glyph.rect.y + y) * page->pitch() +
                        static_cast<size_t>(glyph.rect.x) * 4,
                    from.pixels() + static_cast<size_t>(at.y + y) * from.pitch() +
                        static_cast<size_t>(at.x) * 4,
                    rowBytes);
    page->MarkDirty();
    glyph.texture = std::move(page);
    glyph.uv = glyph.texture->UVOf(glyph.rect);
}

void FontLibrary::ClearGlyphCache() {
    glyphs_.clear();
    pages_.clear();
    // Makes the next Place start a new shared page. A dropped page lives on while someone else
    // holds its pointer.
    sharedPage_ = -1;
    shelfX_ = shelfY_ = shelfH_ = 0;
}

// Finds room for a w x h bitmap, filling shelves left to right and top to bottom. In an empty page
// a 20 x 30 glyph lands at (1, 1) and leaves shelfX_ at 21 and shelfH_ at 31, so the next one
// starts at x = 22 and column 21 stays clear between them. Returns false for an empty bitmap or a
// side above 1023, since the padding counts towards the limit.
bool FontLibrary::Place(int w, int h, PixelRect& out, std::shared_ptr<Texture>& page) {
    if (w <= 0 || h <= 0 || w + kPadding > kMaxGlyphSide || h + kPadding > kMaxGlyphSide)
        return false;
    auto addPage = [&](int width, int height) {
        pages_.push_back(
            std::make_shared<Texture>(width, height, "glyphs#" + std::to_string(pages_.size())));
    };
    if (w + kPadding > kPageWidth || h + kPadding > kPageHeight) {
        // A glyph larger than a shared page gets a page of its own, just its size; filling
        // goes on in the shared page.
        addPage(w + kPadding, h + kPadding);
        out = {kPadding, kPadding, w, h};
        page = pages_.back();
        return true;
    }
    auto newShared = [&] {
        addPage(kPageWidth, kPageHeight);
        sharedPage_ = static_cast<int>(pages_.size()) - 1;
        shelfX_ = shelfY_ = shelfH_ = 0;
    };
    if (sharedPage_ < 0) newShared();
    // The glyph is sure to fit the width of an empty shelf, because wider ones got their own page
    // above.
    if (shelfX_ + w + kPadding > kPageWidth) {  // next shelf
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    // With shelfY_ at 31, a height of 96 just fits (31 + 97 = 128) and 97 starts a new page. The
    // space left in the old page isn't used again.
    if (shelfY_ + h + kPadding > kPageHeight) newShared();
    out = {shelfX_ + kPadding, shelfY_ + kPadding, w, h};
    shelfX_ += w + kPadding;
    shelfH_ = std::max(shelfH_, h + kPadding);
    // Looked up by index because a page for an oversized glyph may have been added after the
    // shared one.
    page = pages_[static_cast<size_t>(sharedPage_)];
    return true;
}

const Glyph& FontLibrary::GetGlyph(char32_t codepoint, int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 256);
    // Size and weight stay below 2^16, so they can't run into the codepoint: 'A' (0x41) at 24
    // pixels regular gives 0x410030. Clamping comes first, so sizes 256 and 300 share an entry.
    const uint64_t key = static_cast<uint64_t>(codepoint) << 16 |
                         static_cast<uint64_t>(pixelSize) << 1 | (bold ? 1u : 0u);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;

    Glyph g;
    g.codepoint = codepoint;
    Face* face = FaceFor(pixelSize, bold);
    const bool wide = codepoint >= 0x2E80;
    if (!face->font) {
        g.missing = true;
        // Without a font, codepoints from 0x2E80 up advance a full size and others half: 20 or 10
        // at 20 pixels.
        g.advance = static_cast<float>(pixelSize) * (wide ? 1.0f : 0.5f);
        return glyphs_.emplace(key, std::move(g)).first->second;
    }
    TTF_Font* font = face->font;
    g.missing = TTF_GlyphIsProvided32(font, codepoint) == 0;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = static_cast<float>(advance);
    } else {
        g.advance = static_cast<float>(pixelSize) * (wide ? 1.0f : 0.5f);
    }
    // Blanks skip rendering but keep the advance found above.
    const bool ink = !(codepoint == ' ' || codepoint == '\t' || codepoint == 0x3000 ||
                       codepoint == '\n' || codepoint == '\r');
    SDL_Surface* surface =
        ink ? TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255}) : nullptr;
    if (surface) {
        // RGBA32 means the bytes lie in the order R, G, B, A on any platform, so alpha is at
        // offset 3 below.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (rgba) {
            SDL_LockSurface(rgba);
            const auto* px = static_cast<const uint8_t*>(rgba->pixels);
            // The box starts inside out; a surface without a visible pixel leaves x1 at -1, fails
            // the test below and yields a glyph without a texture.
            int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
            for (int y = 0; y < rgba->h; ++y) {
                const uint8_t* row = px + static_cast<size_t>(y) * rgba->pitch;
                for (int x = 0; x < rgba->w; ++x) {
                    if (row[x * 4 + 3] == 0) continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
            if (x1 >= x0 && y1 >= y0) {
                const int w = x1 - x0 + 1, h = y1 - y0 + 1;
                // The rendered surface puts the pen origin at x = max(0, -minx) and the
                // baseline at the font's ascent.
                const int originX = minx < 0 ? -minx : 0;
                // With minx = -2 the origin is column 2, so ink starting at column 0 gives a
                // bearing of -2.
                g.bearingX = static_cast<float>(x0 - originX);
                // With an ascent of 20, ink starting at row 5 gives 15 above the baseline.
                g.bearingY = face->metrics.ascent - static_cast<float>(y0);
                g.width = static_cast<float>(w);
                g.height = static_cast<float>(h);
                std::shared_ptr<Texture> page;
                if (Place(w, h, g.rect, page)) {
                    for (int y = 0; y < h; ++y) {
                        // Rows are stepped by each side's own pitch, since surface and page differ
                        // in width.
                        const uint8_t* src =
                            px + static_cast<size_t>(y0 + y) * rgba->pitch + x0 * 4;
                        uint8_t* dst = page->pixels() +
                                       static_cast<size_t>(g.rect.y + y) * page->pitch() +
                                       static_cast<size_t>(g.rect.x) * 4;
                        for (int x = 0; x < w; ++x) {
                            dst[x * 4 + 0] = 255;
                            dst[x * 4 + 1] = 255;
                            dst[x * 4 + 2] = 255;
                            dst[x * 4 + 3] = src[x * 4 + 3];
                        }
                    }
                    page->MarkDirty();
                    g.texture = page;
                    g.uv = page->UVOf(g.rect);
                }
            }
            SDL_UnlockSurface(rgba);
            SDL_FreeSurface(rgba);
        }
    }
    // Stored even when rendering or placing failed, so the attempt isn't repeated on each use.
    return glyphs_.emplace(key, std::move(g)).first->second;
}

}  // namespace engine::text
