#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/StartupTrace.h"
#include "engine/render/Targets.h"

namespace engine::render {

namespace {

/// Corners bottom-left, top-left, top-right, bottom-right of an unrotated rectangle.
bool AxisAligned(const DrawQuad& q) {
    const Vec2* c = q.corners;
    return c[0].x == c[1].x && c[2].x == c[3].x && c[1].y == c[2].y && c[0].y == c[3].y;
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsSurface)
    : Renderer(renderer), surface_(surface), ownsSurface_(ownsSurface) {}

SoftwareRenderer::~SoftwareRenderer() {
    SDL_DestroyRenderer(renderer_);
    if (ownsSurface_) SDL_FreeSurface(surface_);
}

void SoftwareRenderer::Rebind(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsSurface) {
    SDL_DestroyRenderer(renderer_);
    if (ownsSurface_) SDL_FreeSurface(surface_);
    renderer_ = renderer, surface_ = surface, ownsSurface_ = ownsSurface;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

WindowSoftwareRenderer::WindowSoftwareRenderer(SDL_Window* window, SDL_Renderer* renderer,
                                               SDL_Surface* ws, bool swapRB)
    : SoftwareRenderer(renderer, ws, /*ownsSurface=*/false),
      window_(window),
      onWindowSurface_(true),
      boundPixels_(ws->pixels),
      boundW_(ws->w),
      boundH_(ws->h) {
    swapRB_ = swapRB;
}

WindowSoftwareRenderer::WindowSoftwareRenderer(SDL_Window* window, SDL_Renderer* renderer,
                                               SDL_Surface* own)
    : SoftwareRenderer(renderer, own, /*ownsSurface=*/true),
      window_(window),
      onWindowSurface_(false) {}

WindowSoftwareRenderer::~WindowSoftwareRenderer() {
    JoinPrefault();
}

void WindowSoftwareRenderer::PrepareFirstFrame() {
    if (!onWindowSurface_ || prefault_.joinable()) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(surface_->pixels);
    const uintptr_t end = begin + static_cast<uintptr_t>(surface_->pitch) *
                                      static_cast<uintptr_t>(std::max(surface_->h, 0));
    if (page == 0 || end <= begin) return;
    const uintptr_t first = begin & ~(page - 1);
    std::shared_ptr<StartupTrace> trace = App::TryCurrent() ? StartupTrace::Current() : nullptr;
    prefault_ = std::thread([trace, first, begin, end, page] {
        StartupTrace::NameThisThread("framebuffer");
        TraceSpan span(trace, "window: framebuffer pages");
#ifdef MADV_POPULATE_WRITE
        // One call faults them all in, without a trap per page.
        if (madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0 ||
            errno != EINVAL)
            return;
#endif
        // A kernel without it: one write per page, of the byte already there.
        for (uintptr_t p = std::max(first, begin); p < end; p = (p & ~(page - 1)) + page) {
            auto* byte = reinterpret_cast<volatile unsigned char*>(p);
            *byte = *byte;
        }
    });
}

void WindowSoftwareRenderer::JoinPrefault() {
    if (prefault_.joinable()) prefault_.join();
}

bool WindowSoftwareRenderer::BindTarget() {
    JoinPrefault();
    return !onWindowSurface_ || BindWindowSurface();
}

bool WindowSoftwareRenderer::BindWindowSurface() {
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    bool swap = false;
    if (!DrawableDirectly(ws, swap)) return false;
    // SDL may make the new framebuffer where the old one was: the pixels and size tell.
    if (ws == surface_ && ws->pixels == boundPixels_ && ws->w == boundW_ && ws->h == boundH_)
        return true;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(ws);
    if (!r) return false;
    Rebind(r, ws, /*ownsSurface=*/false);
    onWindowSurface_ = true;
    swapRB_ = swap;
    rebound_ = true;
    boundPixels_ = ws->pixels, boundW_ = ws->w, boundH_ = ws->h;
    return true;
}

bool WindowSoftwareRenderer::FitWindow() {
    JoinPrefault();
    // SDL makes the framebuffer anew for a window whose size changed.
    if (onWindowSurface_) {
        if (BindWindowSurface()) return true;
        LogRenderError(std::string("Window target couldn't be resized: ") + SDL_GetError());
        return false;
    }
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    w = std::max(w, 1), h = std::max(h, 1);
    if (w == surface_->w && h == surface_->h) return true;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        LogRenderError(std::string("Window target couldn't be resized: ") + SDL_GetError());
        if (s) SDL_FreeSurface(s);
        return false;
    }
    Rebind(r, s, /*ownsSurface=*/true);
    return true;
}

void WindowSoftwareRenderer::Present() {
    std::vector<SDL_Rect> rects;
    for (const PixelRect& d : drawn_)
        if (d.w > 0 && d.h > 0) rects.push_back({d.x, d.y, d.w, d.h});
    if (rects.empty()) return;
    const int count = static_cast<int>(rects.size());
    if (onWindowSurface_) {
        if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), count) != 0)
            LogRenderError(std::string("Frame couldn't be shown: ") + SDL_GetError());
        return;
    }
    // The window's framebuffer has another pixel layout; the blit converts.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    bool shown = target != nullptr;
    for (SDL_Rect from : rects) {
        SDL_Rect to = from;
        shown = shown && SDL_BlitSurface(surface_, &from, target, &to) == 0;
    }
    if (!shown || SDL_UpdateWindowSurfaceRects(window_, rects.data(), count) != 0)
        LogRenderError(std::string("Frame couldn't be shown: ") + SDL_GetError());
}

// ---------------------------------------------------------------------------------------------
// SDL's software renderer blends through generic per-call paths that cost tens of milliseconds a
// frame; upright quads (nearly everything the UI draws) are rasterised here straight into the
// RGBA surface instead, sampling the textures' own pixels; rotated ones too (DrawRotated), so no
// texture is ever copied into SDL for a software target.

struct SoftwareRenderer::Span {
    int x0, y0, x1, y1;  // pixel columns and rows covered, ends exclusive
};

namespace {

// RGBA32 is bytes R, G, B, A in memory, whatever the machine's byte order; these are the
// channels' shifts within a word loaded from such a pixel.
constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr int kR = kLittle ? 0 : 24, kG = kLittle ? 8 : 16, kB = kLittle ? 16 : 8,
              kA = kLittle ? 24 : 0;

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r << kR | g << kG | b << kB | a << kA;
}

inline uint32_t Channel(uint32_t px, int shift) {
    return (px >> shift) & 255;
}

/// One RGBA32 pixel of a byte buffer (read bytewise: the texture stores bytes, not words).
inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// An RGBA32 word (little-endian) with red and blue traded: the window framebuffers' XRGB.
inline uint32_t SwapRB(uint32_t v) {
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

/// `v` as an index clamped to [lo, hi]; NaN and values far outside (a quad scaled into
/// millions of pixels) clamp before the conversion so it never overflows.
inline int PixelIndex(float v, int lo, int hi) {
    if (!(v > static_cast<float>(lo))) return lo;
    if (!(v < static_cast<float>(hi))) return hi;
    return static_cast<int>(v);
}

inline uint32_t Mul255(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

/// `src` (straight alpha `a`) over the opaque `dst`. Red and blue, 16 bits apart in the word
/// whatever the byte order, are mixed together in one multiply; green on its own.
inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
    constexpr int kRB = kR < kB ? kR : kB;
    const uint32_t ia = 255 - a;
    uint32_t rb = ((src >> kRB) & 0xFF00FF) * a + ((dst >> kRB) & 0xFF00FF) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t g = Channel(src, kG) * a + Channel(dst, kG) * ia + 128;
    g = ((g + (g >> 8)) >> 8) & 255;
    return rb << kRB | g << kG | 255u << kA;
}

/// A texel times the tint (channels and alpha), still straight alpha.
inline uint32_t Tint(uint32_t texel, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return Pack(Mul255(Channel(texel, kR), r), Mul255(Channel(texel, kG), g),
                Mul255(Channel(texel, kB), b), Mul255(Channel(texel, kA), a));
}

}  // namespace

void SoftwareRenderer::Draw(const DrawList& list, const Viewport& vp, Color background,
                            const std::vector<Rect>& areas) {
    if (areas.empty()) return DrawSoftware(list, vp, background, nullptr);
    drawn_.clear();
    int batches = 0;
    for (const Rect& area : areas) {
        DrawSoftware(list, vp, background, &area, /*keepDrawn=*/true);
        batches += batches_;
        // A framebuffer made anew was drawn whole by the first pass.
        if (drawn_.size() == 1 && drawn_[0].x == 0 && drawn_[0].y == 0 &&
            drawn_[0].w == surface_->w && drawn_[0].h == surface_->h)
            break;
    }
    batches_ = batches;
}

void SoftwareRenderer::DrawSoftware(const DrawList& list, const Viewport& vp, Color background,
                                    const Rect* area, bool keepDrawn) {
    batches_ = 0;
    if (!keepDrawn) drawn_.clear();
    if (!BindTarget()) {
        LogRenderError(std::string("Window framebuffer lost: ") + SDL_GetError());
        return;
    }
    // A framebuffer made anew holds nothing of the last frame: all of it is drawn.
    if (rebound_) area = nullptr;
    rebound_ = false;
    SDL_RenderFlush(renderer_);
    auto* pixels = static_cast<uint32_t*>(surface_->pixels);
    const int W = surface_->w, H = surface_->h;
    const int stride = surface_->pitch / 4;

    const float vw = vp.designWidth * vp.scale, vh = vp.designHeight * vp.scale;
    auto cover = [](float a, float b, int lo, int hi) {
        // Pixels whose centres lie in [a, b), within [lo, hi).
        return std::pair<int, int>{PixelIndex(std::ceil(std::min(a, b) - 0.5f), lo, hi),
                                   PixelIndex(std::ceil(std::max(a, b) - 0.5f), lo, hi)};
    };
    auto [cx0, cx1] = cover(vp.x, vp.x + vw, 0, W);
    auto [cy0, cy1] = cover(vp.y, vp.y + vh, 0, H);
    Span canvas{cx0, cy0, cx1, cy1};
    if (area) {
        // Only the pixels of the area are drawn again; every quad is clipped to it below, and
        // since sampling depends on the quad alone the pixels match a full redraw.
        auto [ax0, ax1] = cover(vp.x + area->xMin() * vp.scale, vp.x + area->xMax() * vp.scale,
                                canvas.x0, canvas.x1);
        auto [ay0, ay1] =
            cover(vp.y + (vp.designHeight - area->yMax()) * vp.scale,
                  vp.y + (vp.designHeight - area->yMin()) * vp.scale, canvas.y0, canvas.y1);
        canvas = {ax0, ay0, ax1, ay1};
        const PixelRect drawn{canvas.x0, canvas.y0, canvas.x1 - canvas.x0, canvas.y1 - canvas.y0};
        if (drawn.w <= 0 || drawn.h <= 0) return;
        drawn_.push_back(drawn);
    } else {
        drawn_.assign(1, PixelRect{0, 0, W, H});
        // Bars outside the canvas (none when it fills the target) are black.
        if (canvas.x0 > 0 || canvas.y0 > 0 || canvas.x1 < W || canvas.y1 < H)
            SDL_FillRect(surface_, nullptr, Pack(0, 0, 0, 255));
    }
    // On a target with red and blue traded (swapRB_), colours trade them too, and texels as
    // they are read; blending treats both alike.
    const uint32_t bgR = To8(background.r), bgB = To8(background.b);
    const uint32_t bg =
        swapRB_ ? Pack(bgB, To8(background.g), bgR, 255) : Pack(bgR, To8(background.g), bgB, 255);
    for (int y = canvas.y0; y < canvas.y1; ++y)
        std::fill(pixels + static_cast<size_t>(y) * stride + canvas.x0,
                  pixels + static_cast<size_t>(y) * stride + canvas.x1, bg);

    auto toPixel = [&](Vec2 d) -> SDL_FPoint {
        return {vp.x + d.x * vp.scale, vp.y + (vp.designHeight - d.y) * vp.scale};
    };
    std::vector<int> columns;
    std::vector<uint32_t> tinted;
    for (const DrawQuad& q : list.quads) {
        if (q.color.a <= 0) continue;
        Span clip = canvas;
        if (q.clipped) {
            const SDL_FPoint tl = toPixel({q.clip.xMin(), q.clip.yMax()});
            const SDL_FPoint br = toPixel({q.clip.xMax(), q.clip.yMin()});
            auto [x0, x1] = cover(tl.x, br.x, canvas.x0, canvas.x1);
            auto [y0, y1] = cover(tl.y, br.y, canvas.y0, canvas.y1);
            clip = {x0, y0, x1, y1};
        }
        if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) continue;
        uint32_t cr = To8(q.color.r), cb = To8(q.color.b);
        const uint32_t cg = To8(q.color.g), ca = To8(q.color.a);
        if (swapRB_) std::swap(cr, cb);
        if (!AxisAligned(q)) {
            DrawRotated(q, toPixel, clip);
            continue;
        }
        ++batches_;
        // Corner 1 is the top-left of the quad (design y up), corner 3 the bottom-right.
        const SDL_FPoint tl = toPixel(q.corners[1]);
        const SDL_FPoint br = toPixel(q.corners[3]);
        auto [x0, x1] = cover(tl.x, br.x, clip.x0, clip.x1);
        auto [y0, y1] = cover(tl.y, br.y, clip.y0, clip.y1);
        if (x0 >= x1 || y0 >= y1) continue;
        if (q.texture && (q.texture->width() == 0 || q.texture->height() == 0)) continue;
        if (!q.texture) {
            const uint32_t solid = Pack(cr, cg, cb, 255);
            for (int y = y0; y < y1; ++y) {
                uint32_t* row = pixels + static_cast<size_t>(y) * stride;
                if (ca == 255) {
                    std::fill(row + x0, row + x1, solid);
                } else {
                    for (int x = x0; x < x1; ++x) row[x] = Blend(row[x], solid, ca);
                }
            }
            continue;
        }
        const Texture& tex = *q.texture;
        const int tw = tex.width(), th = tex.height();
        const uint8_t* texels = tex.pixels();
        // Texture coordinates run from the quad's left edge (u0) to its right (u1), top (v0)
        // to bottom (v1), whichever way the quad lies on the target.
        const float left = std::min(tl.x, br.x), width = std::fabs(br.x - tl.x);
        const float top = std::min(tl.y, br.y), height = std::fabs(br.y - tl.y);
        const float su0 = (tl.x <= br.x ? q.uv.u0 : q.uv.u1) * static_cast<float>(tw);
        const float su1 = (tl.x <= br.x ? q.uv.u1 : q.uv.u0) * static_cast<float>(tw);
        const float sv0 = (tl.y <= br.y ? q.uv.v0 : q.uv.v1) * static_cast<float>(th);
        const float sv1 = (tl.y <= br.y ? q.uv.v1 : q.uv.v0) * static_cast<float>(th);
        columns.resize(static_cast<size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x) {
            const float t = (static_cast<float>(x) + 0.5f - left) / width;
            columns[static_cast<size_t>(x - x0)] =
                PixelIndex(std::floor(su0 + t * (su1 - su0)), 0, tw - 1);
        }
        // The source columns sampled, tinted once per source row: stretched sprites (sliced
        // centres, bars) map many target pixels to one texel.
        const int c0 = std::min(columns.front(), columns.back());
        const int c1 = std::max(columns.front(), columns.back());
        tinted.resize(static_cast<size_t>(c1 - c0 + 1));
        for (int& c : columns) c -= c0;
        const bool plainTint = cr == 255 && cg == 255 && cb == 255 && ca == 255;
        // Unscaled sprites (the backdrop, most pictures at 1:1) map target pixels onto
        // consecutive source columns: their opaque rows are plain copies.
        bool consecutive = true;
        for (size_t i = 1; i < columns.size() && consecutive; ++i)
            consecutive = columns[i] == columns[i - 1] + 1;
        // A stretched sprite repeats source rows; a row that came out fully opaque does not
        // depend on what was below it, so the next target row from the same source row is a copy.
        int cachedRow = -1;
        uint32_t* cachedPixels = nullptr;
        for (int y = y0; y < y1; ++y) {
            const float t = (static_cast<float>(y) + 0.5f - top) / height;
            const int sy = PixelIndex(std::floor(sv0 + t * (sv1 - sv0)), 0, th - 1);
            uint32_t* row = pixels + static_cast<size_t>(y) * stride;
            if (sy == cachedRow) {
                std::copy(cachedPixels + x0, cachedPixels + x1, row + x0);
                continue;
            }
            const uint8_t* src = texels + static_cast<size_t>(sy) * tex.pitch() + 4 * c0;
            uint32_t minA = 255, maxA = 0;
            for (size_t i = 0; i < tinted.size(); ++i) {
                const uint32_t texel = swapRB_ ? SwapRB(Load(src + 4 * i)) : Load(src + 4 * i);
                const uint32_t px = plainTint ? texel : Tint(texel, cr, cg, cb, ca);
                tinted[i] = px;
                const uint32_t a = Channel(px, kA);
                minA = std::min(minA, a);
                maxA = std::max(maxA, a);
            }
            cachedRow = -1;
            if (maxA == 0) continue;  // a see-through row leaves the target as it is
            const int* col = columns.data();
            if (minA == 255) {
                if (consecutive) {
                    std::copy(tinted.data() + col[0], tinted.data() + col[0] + (x1 - x0), row + x0);
                } else {
                    for (int x = x0; x < x1; ++x, ++col) row[x] = tinted[static_cast<size_t>(*col)];
                }
                cachedRow = sy;
                cachedPixels = row;
                continue;
            }
            for (int x = x0; x < x1; ++x, ++col) {
                const uint32_t px = tinted[static_cast<size_t>(*col)];
                const uint32_t a = Channel(px, kA);
                if (a == 255) {
                    row[x] = px;
                } else if (a != 0) {
                    row[x] = Blend(row[x], px, a);
                }
            }
        }
    }
}

void SoftwareRenderer::DrawRotated(const DrawQuad& q,
                                   const std::function<SDL_FPoint(Vec2)>& toPixel,
                                   const Span& clip) {
    // Rasterised here like the upright quads (SDL's software renderer would keep a converted
    // copy of the whole texture for it): the quad as the triangles (0, 1, 2) and (0, 2, 3),
    // texture coordinates interpolated across each, nearest texel. A pixel is covered when its
    // centre lies inside a triangle; one on the shared diagonal is drawn once, never blended
    // twice.
    const Texture* tex = q.texture.get();
    if (tex && (tex->width() == 0 || tex->height() == 0)) return;
    struct Corner {
        double x, y, u, v;
    };
    const float us[4] = {q.uv.u0, q.uv.u0, q.uv.u1, q.uv.u1};
    const float vs[4] = {q.uv.v1, q.uv.v0, q.uv.v0, q.uv.v1};
    Corner c[4];
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint p = toPixel(q.corners[i]);
        c[i] = {p.x, p.y, us[i], vs[i]};
    }
    uint32_t cr = To8(q.color.r), cb = To8(q.color.b);
    const uint32_t cg = To8(q.color.g), ca = To8(q.color.a);
    if (swapRB_) std::swap(cr, cb);
    const bool plainTint = cr == 255 && cg == 255 && cb == 255 && ca == 255;
    auto* pixels = static_cast<uint32_t*>(surface_->pixels);
    const int stride = surface_->pitch / 4;
    const uint32_t solid = Pack(cr, cg, cb, 255);
    const int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;

    auto triangle = [&](Corner a, Corner b, Corner d) {
        double area = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        if (!(std::fabs(area) > 1e-9)) return;        // degenerate (or NaN)
        if (area < 0) std::swap(b, d), area = -area;  // counter-clockwise on screen (y down)
        const Corner v[3] = {a, b, d};
        // Edge i runs from v[i] to v[i+1]; the weight of the opposite corner grows inside.
        bool topLeft[3];
        for (int i = 0; i < 3; ++i) {
            const Corner& from = v[i];
            const Corner& to = v[(i + 1) % 3];
            const double dx = to.x - from.x, dy = to.y - from.y;
            // A pixel centre exactly on an edge goes to one side of it only, chosen by the
            // edge's direction: the shared diagonal runs opposite ways in the two triangles.
            topLeft[i] = (dy == 0 && dx < 0) || dy > 0;
        }
        auto weight = [&](int i, double px, double py) {
            const Corner& from = v[i];
            const Corner& to = v[(i + 1) % 3];
            return (to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x);
        };
        const double minX = std::min({a.x, b.x, d.x}), maxX = std::max({a.x, b.x, d.x});
        const double minY = std::min({a.y, b.y, d.y}), maxY = std::max({a.y, b.y, d.y});
        const int x0 = PixelIndex(static_cast<float>(std::floor(minX - 0.5)), clip.x0, clip.x1);
        const int x1 = PixelIndex(static_cast<float>(std::ceil(maxX + 0.5)), clip.x0, clip.x1);
        const int y0 = PixelIndex(static_cast<float>(std::floor(minY - 0.5)), clip.y0, clip.y1);
        const int y1 = PixelIndex(static_cast<float>(std::ceil(maxY + 0.5)), clip.y0, clip.y1);
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * stride;
            const double py = y + 0.5;
            for (int x = x0; x < x1; ++x) {
                const double px = x + 0.5;
                double w[3];
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    w[i] = weight(i, px, py);
                    inside = w[i] > 0 || (w[i] == 0 && topLeft[i]);
                }
                if (!inside) continue;
                // w[i] weighs the corner opposite edge i: corner (i + 2) % 3.
                uint32_t src = solid;
                if (tex) {
                    const double u = (w[0] * v[2].u + w[1] * v[0].u + w[2] * v[1].u) / area;
                    const double t = (w[0] * v[2].v + w[1] * v[0].v + w[2] * v[1].v) / area;
                    const int sx = PixelIndex(static_cast<float>(std::floor(u * tw)), 0, tw - 1);
                    const int sy = PixelIndex(static_cast<float>(std::floor(t * th)), 0, th - 1);
                    const uint8_t* at =
                        tex->pixels() + static_cast<size_t>(sy) * tex->pitch() + 4 * sx;
                    const uint32_t texel = swapRB_ ? SwapRB(Load(at)) : Load(at);
                    src = plainTint ? texel : Tint(texel, cr, cg, cb, ca);
                }
                const uint32_t alpha = tex ? Channel(src, kA) : ca;
                if (alpha == 255) {
                    row[x] = src | (255u << kA);
                } else if (alpha != 0) {
                    row[x] = Blend(row[x], src, alpha);
                }
            }
        }
    };
    ++batches_;
    triangle(c[0], c[1], c[2]);
    triangle(c[0], c[2], c[3]);
}

}  // namespace engine::render
