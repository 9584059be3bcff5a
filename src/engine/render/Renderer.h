#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

struct SDL_Renderer;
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

/// Draws the UI's draw list into a render target. Three targets, each a class of its own, chosen
/// once when the window (or the headless run) starts: a window through SDL2's accelerated
/// renderer (ForWindow), a window drawn by the engine's own rasteriser (ForWindowSoftware), and a
/// headless surface of its own that no window shows (Offscreen). A GPU target uploads textures on
/// first use and whenever their version changes, and forgets the uploads of textures that died;
/// the software targets rasterise every quad straight from the textures' own pixels (nearest
/// texel) and upload nothing. Main thread only.
class Renderer {
  public:
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// An accelerated renderer for the window (software when none is available). Null, with a
    /// log line, when SDL cannot make either.
    static std::unique_ptr<Renderer> ForWindow(SDL_Window* window, bool vsync);
    /// A headless software renderer drawing into a w x h RGBA surface of its own.
    static std::unique_ptr<Renderer> Offscreen(int width, int height);
    /// The window drawn by the software rasteriser, with no GPU driver loaded: frames are
    /// drawn straight into the window's own framebuffer when its pixels are 32-bit RGB (as on
    /// X11), else into a surface of the window's pixel size copied over at Present. Where the
    /// only OpenGL is a software one, this is faster and far lighter.
    static std::unique_ptr<Renderer> ForWindowSoftware(SDL_Window* window);

    /// Clears the target (letterbox bars black, the canvas `background`) and draws `list`.
    /// With `area` (design units), a software target redraws only the pixels inside it, the
    /// rest keeping the previous frame; GPU targets always draw everything.
    virtual void Draw(const DrawList& list, const Viewport& viewport, Color background,
                      const Rect* area = nullptr) = 0;
    /// The same for several apart areas (a software target redraws each; GPU targets draw
    /// everything once). Empty `areas` draws everything.
    virtual void Draw(const DrawList& list, const Viewport& viewport, Color background,
                      const std::vector<Rect>& areas) = 0;
    /// Shows the frame (windows only; off-screen targets are complete after Draw).
    virtual void Present() = 0;
    /// Whether Present waits for the display's refresh (GPU targets made with it; the software
    /// targets never wait).
    virtual void SetVSync(bool on) = 0;

    /// The target's pixels as an RGBA texture (for screenshots and tests).
    std::shared_ptr<Texture> ReadPixels();
    /// Writes the target as a PNG. False, with a log line, on failure.
    bool SavePng(const std::string& path);

    int width() const;
    int height() const;
    /// The headless target: no window shows it.
    virtual bool offscreen() const = 0;
    /// Software window renderers follow the window's size; call after it changed. False, with
    /// a log line, when the new target cannot be made (the old one stays).
    virtual bool FitWindow() = 0;
    /// Once the window is open and fitted: what the first frame will need may be readied
    /// beside the main thread (the software window target faults its framebuffer in).
    virtual void PrepareFirstFrame() {}
    virtual size_t cachedTextureCount() const = 0;
    /// Draw calls issued by the last Draw: in a window, batches of quads sharing texture and
    /// clip; off-screen, where upright quads are rasterised one by one, the quads drawn.
    int lastBatchCount() const { return batches_; }

  protected:
    /// Takes `renderer` (SDL's renderer of the target, read back for screenshots).
    explicit Renderer(SDL_Renderer* renderer);
    SDL_Renderer* renderer_;
    int batches_ = 0;
};

/// Writes an RGBA texture as a PNG. False, with a log line, on failure.
bool SavePng(const Texture& texture, const std::string& path);

}  // namespace engine::render
