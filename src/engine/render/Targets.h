#pragma once

// The render targets behind Renderer (internal to engine/render). Each is picked once, by the
// factory the platform calls, and nothing above asks which one it got.

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/App.h"
#include "engine/render/Renderer.h"

namespace engine::render {

inline void LogRenderError(const std::string& line) {
    if (App* app = App::TryCurrent()) app->console().Error(line);
}

inline uint8_t To8(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

/// A window through SDL's renderer (accelerated where a driver is found): quads batched by
/// texture and clip into SDL_RenderGeometry calls.
class GpuRenderer final : public Renderer {
  public:
    explicit GpuRenderer(SDL_Renderer* renderer) : Renderer(renderer) {}
    ~GpuRenderer() override;

    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const Rect* area) override;
    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const std::vector<Rect>&) override {
        Draw(list, viewport, background, nullptr);
    }
    void Present() override { SDL_RenderPresent(renderer_); }
    void SetVSync(bool on) override { SDL_RenderSetVSync(renderer_, on ? 1 : 0); }
    bool offscreen() const override { return false; }
    bool FitWindow() override { return true; }  // SDL follows the window itself
    size_t cachedTextureCount() const override { return cache_.size(); }

  private:
    SDL_Texture* Upload(const std::shared_ptr<Texture>& texture);
    void Flush(SDL_Texture* texture);
    void PurgeDead();

    struct Cached {
        std::weak_ptr<Texture> texture;
        SDL_Texture* sdl = nullptr;
        uint64_t version = 0;
    };
    std::unordered_map<uint64_t, Cached> cache_;
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    uint64_t frames_ = 0;
};

/// The engine's own rasteriser on a 32-bit surface (RGBA, or XRGB with red and blue traded).
/// SDL's software renderer on the same surface is kept only to read the pixels back.
class SoftwareRenderer : public Renderer {
  public:
    ~SoftwareRenderer() override;

    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const Rect* area) override {
        DrawSoftware(list, viewport, background, area);
    }
    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const std::vector<Rect>& areas) override;
    void SetVSync(bool) override {}                           // nothing to wait for
    size_t cachedTextureCount() const override { return 0; }  // nothing is uploaded

  protected:
    /// Takes `renderer` and `surface`; frees the surface at the end when it `ownsSurface`.
    SoftwareRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsSurface);
    /// Makes sure the surface is the one to draw into now. False: nothing can be drawn.
    virtual bool BindTarget() { return true; }
    /// Draws into `surface` from now on (SDL may make a window's framebuffer anew).
    void Rebind(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsSurface);

    SDL_Surface* surface_;
    bool ownsSurface_;
    bool swapRB_ = false;           // surface_ keeps red and blue traded (XRGB)
    bool rebound_ = false;          // the surface changed since the last Draw: draw all of it
    std::vector<PixelRect> drawn_;  // the pixels the last Draw changed

  private:
    struct Span;
    void DrawSoftware(const DrawList& list, const Viewport& viewport, Color background,
                      const Rect* area, bool keepDrawn = false);
    void DrawRotated(const DrawQuad& q, const std::function<SDL_FPoint(Vec2)>& toPixel,
                     const Span& clip);
};

/// The headless target: a surface of its own that no window shows. Frames are complete after
/// Draw; screenshots and tests read them back.
class HeadlessRenderer final : public SoftwareRenderer {
  public:
    HeadlessRenderer(SDL_Renderer* renderer, SDL_Surface* surface)
        : SoftwareRenderer(renderer, surface, /*ownsSurface=*/true) {}
    void Present() override {}
    bool offscreen() const override { return true; }
    bool FitWindow() override { return true; }
};

/// A window drawn by the rasteriser: into the window's framebuffer itself where its pixels
/// allow it, else into a surface of the window's size copied over at Present.
class WindowSoftwareRenderer final : public SoftwareRenderer {
  public:
    /// Straight into the framebuffer `ws` (pixels red and blue traded when `swapRB`).
    WindowSoftwareRenderer(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* ws,
                           bool swapRB);
    /// Into a surface of our own, copied to the window at Present.
    WindowSoftwareRenderer(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* own);

    ~WindowSoftwareRenderer() override;

    void Present() override;
    bool offscreen() const override { return false; }
    bool FitWindow() override;
    void PrepareFirstFrame() override;

  protected:
    bool BindTarget() override;

  private:
    /// The framebuffer's pages are fresh shared memory: the first frame drawn into them would
    /// fault each in (about 900 at 720 x 1280, some milliseconds). A worker faults them in while
    /// the main thread gets the first scene ready; it touches only those pages, changes none of
    /// their bytes, and is joined before anything draws or the framebuffer changes.
    void JoinPrefault();

    /// Draws into the window's framebuffer as it is now (SDL makes it anew after a resize).
    /// False when that framebuffer cannot be drawn into directly.
    bool BindWindowSurface();

    SDL_Window* window_;
    bool onWindowSurface_;  // surface_ is the window's framebuffer (SDL owns it)
    const void* boundPixels_ = nullptr;
    int boundW_ = 0, boundH_ = 0;
    std::thread prefault_;
};

/// A w x h RGBA surface and SDL's software renderer on it (each side at least 1). False, with a
/// log line, when either cannot be made (nothing is left behind).
bool NewSurfaceTarget(int width, int height, SDL_Surface*& surface, SDL_Renderer*& renderer);

/// Whether frames can be drawn straight into this window framebuffer: 32-bit pixels with red,
/// green and blue a byte each in RGBA32's places, or red and blue traded (`swapRB`).
bool DrawableDirectly(const SDL_Surface* s, bool& swapRB);

}  // namespace engine::render
