#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

struct SDL_FPoint;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace engine::render {

/// Where the design canvas lands on the render target: pixels of its top-left corner and pixels
/// per design unit. Design y grows upwards; target y downwards.
struct Viewport {
    float x = 0, y = 0;
    float scale = 1;
    float designWidth = 720;
    float designHeight = 1280;
};

/// Draws the UI's draw list through SDL2's renderer into a window, or into an off-screen surface
/// (every quad rasterised directly from the textures' own pixels, nearest texel). A GPU target
/// uploads textures on first use and whenever their version changes, and forgets the uploads of
/// textures that died. Main thread only.
class Renderer {
  public:
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// An accelerated renderer for the window (software when none is available). Null, with a
    /// log line, when SDL cannot make either.
    static std::unique_ptr<Renderer> ForWindow(SDL_Window* window, bool vsync);
    /// A software renderer drawing into a w x h RGBA surface of its own.
    static std::unique_ptr<Renderer> Offscreen(int width, int height);
    /// The window drawn by the software rasteriser, with no GPU driver loaded: frames are
    /// drawn straight into the window's own framebuffer when its pixels are 32-bit RGB (as on
    /// X11), else into a surface of the window's pixel size copied over at Present. Where the
    /// only OpenGL is a software one, this is faster and far lighter.
    static std::unique_ptr<Renderer> ForWindowSoftware(SDL_Window* window);

    /// Clears the target (letterbox bars black, the canvas `background`) and draws `list`.
    /// With `area` (design units), a software target redraws only the pixels inside it, the
    /// rest keeping the previous frame; GPU targets always draw everything.
    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const Rect* area = nullptr);
    /// The same for several apart areas (a software target redraws each; GPU targets draw
    /// everything once). Empty `areas` draws everything.
    void Draw(const DrawList& list, const Viewport& viewport, Color background,
              const std::vector<Rect>& areas);
    /// Shows the frame (windows only; off-screen targets are complete after Draw).
    void Present();
    /// Whether Present waits for the display's refresh (GPU targets made with it; the software
    /// targets never wait).
    void SetVSync(bool on);

    /// The target's pixels as an RGBA texture (for screenshots and tests).
    std::shared_ptr<Texture> ReadPixels();
    /// Writes the target as a PNG. False, with a log line, on failure.
    bool SavePng(const std::string& path);

    int width() const;
    int height() const;
    bool offscreen() const { return surface_ != nullptr && window_ == nullptr; }
    /// Software window renderers follow the window's size; call after it changed. False, with
    /// a log line, when the new target cannot be made (the old one stays).
    bool FitWindow();
    size_t cachedTextureCount() const { return cache_.size(); }
    /// Draw calls issued by the last Draw: in a window, batches of quads sharing texture and
    /// clip; off-screen, where upright quads are rasterised one by one, the quads drawn.
    int lastBatchCount() const { return batches_; }

  private:
    Renderer(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window);
    SDL_Texture* Upload(const std::shared_ptr<Texture>& texture);
    void Flush(SDL_Texture* texture);
    void PurgeDead();
    /// Draws into the window's framebuffer as it is now (SDL makes it anew after a resize).
    /// False when that framebuffer cannot be drawn into directly.
    bool BindWindowSurface();
    struct Span;
    void DrawSoftware(const DrawList& list, const Viewport& viewport, Color background,
                      const Rect* area, bool keepDrawn = false);
    void DrawRotated(const DrawQuad& q, const std::function<SDL_FPoint(Vec2)>& toPixel,
                     const Span& clip);

    struct Cached {
        std::weak_ptr<Texture> texture;
        SDL_Texture* sdl = nullptr;
        uint64_t version = 0;
    };
    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    SDL_Window* window_;
    bool onWindowSurface_ = false;  // surface_ is the window's framebuffer (SDL owns it)
    bool swapRB_ = false;           // surface_ keeps red and blue traded (XRGB)
    bool rebound_ = false;          // the framebuffer changed since the last Draw
    const void* boundPixels_ = nullptr;
    int boundW_ = 0, boundH_ = 0;
    std::unordered_map<uint64_t, Cached> cache_;
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    int batches_ = 0;
    uint64_t frames_ = 0;
    std::vector<PixelRect> drawn_;  // the pixels the last software Draw changed
};

/// Writes an RGBA texture as a PNG. False, with a log line, on failure.
bool SavePng(const Texture& texture, const std::string& path);

}  // namespace engine::render
