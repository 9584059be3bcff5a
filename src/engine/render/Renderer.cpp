/*
 * Builds the render targets and reads finished frames back out of them. Each factory makes an SDL
 * renderer first, then wraps it in the class for that kind of target; a null result means SDL
 * refused and the reason was logged. Screenshots take one path whatever the target: SDL copies the
 * frame into a texture, and libpng writes that texture to disk.
 */
#include "engine/render/Renderer.h"

#include <png.h>

#include <bit>

#include "engine/render/Targets.h"

namespace engine::render {

// Blending is state of the SDL renderer, not of this object, so a renderer swapped in later needs
// the mode set again, as SoftwareRenderer::Rebind does.
Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window, bool vsync) {
    // SDL reads this hint when a texture is created, so it is set before any upload; "1" asks for
    // linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        LogRenderError(std::string("Renderer couldn't be created: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<GpuRenderer>(r);
}

// On success the caller owns both, and the surface must outlive the renderer drawing into it. On
// failure nothing is left to free. Sizes below 1 become 1, so a 0 x 0 window still gets a target.
bool NewSurfaceTarget(int width, int height, SDL_Surface*& surface, SDL_Renderer*& renderer) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                             SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        LogRenderError(std::string("Off-screen surface couldn't be created: ") + SDL_GetError());
        return false;
    }
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        LogRenderError(std::string("Software renderer couldn't be created: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        surface = nullptr;
        return false;
    }
    return true;
}

std::unique_ptr<Renderer> Renderer::Offscreen(int width, int height) {
    SDL_Surface* s = nullptr;
    SDL_Renderer* r = nullptr;
    if (!NewSurfaceTarget(width, height, s, r)) return nullptr;
    return std::make_unique<HeadlessRenderer>(r, s);
}

// The rasteriser writes whole 32-bit words and steps rows by pitch / 4, hence the tests on pixel
// size, pitch and locking. `swapRB` is set only when the result is true.
bool DrawableDirectly(const SDL_Surface* s, bool& swapRB) {
    if (std::endian::native != std::endian::little || !s || !s->pixels || SDL_MUSTLOCK(s) ||
        s->format->BytesPerPixel != 4 || s->pitch % 4 != 0)
        return false;
    const SDL_PixelFormat& f = *s->format;
    if (f.Amask != 0 && f.Amask != 0xFF000000u) return false;
    if (f.Gmask != 0x0000FF00u) return false;
    if (f.Rmask == 0x000000FFu && f.Bmask == 0x00FF0000u) {
        swapRB = false;
        return true;
    }
    // Red mask 0x00FF0000 on a little-endian machine puts the bytes in memory as B, G, R, so red
    // and blue must trade places.
    if (f.Rmask == 0x00FF0000u && f.Bmask == 0x000000FFu) {
        swapRB = true;
        return true;
    }
    return false;
}

std::unique_ptr<Renderer> Renderer::ForWindowSoftware(SDL_Window* window) {
    // Straight into the window's framebuffer where its pixels allow it: a frame-sized surface
    // of our own, copied over at every Present, would hold a second frame (3.7 MB at 720 x 1280).
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    bool swap = false;
    if (DrawableDirectly(ws, swap)) {
        // If SDL can't make a renderer here, control falls through to a surface of our own.
        if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(ws))
            return std::make_unique<WindowSoftwareRenderer>(window, r, ws, swap);
    }
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    SDL_Surface* s = nullptr;
    SDL_Renderer* r = nullptr;
    if (!NewSurfaceTarget(w, h, s, r)) return nullptr;
    return std::make_unique<WindowSoftwareRenderer>(window, r, s);
}

int Renderer::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

std::shared_ptr<Texture> Renderer::ReadPixels() {
    const int w = width(), h = height();
    auto out = std::make_shared<Texture>(w, h, "screenshot");
    SDL_RenderFlush(renderer_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels(),
                             static_cast<int>(out->pitch())) != 0) {
        LogRenderError(std::string("Frame couldn't be read back: ") + SDL_GetError());
        return nullptr;
    }
    return out;
}

bool Renderer::SavePng(const std::string& path) {
    auto pixels = ReadPixels();
    // The qualifier is needed: inside the class, the member SavePng hides the free function.
    return pixels && render::SavePng(*pixels, path);
}

bool SavePng(const Texture& texture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(texture.width());
    image.height = static_cast<png_uint_32>(texture.height());
    image.format = PNG_FORMAT_RGBA;  // the texture's own layout: 8-bit R, G, B, A, straight alpha
    // libpng counts the row stride in components, which for 8-bit channels equals the pitch in
    // bytes.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, texture.pixels(),
                                            static_cast<png_int_32>(texture.pitch()), nullptr) != 0;
    if (!ok) LogRenderError("Screenshot '" + path + "' couldn't be written: " + image.message);
    png_image_free(&image);
    return ok;
}

}  // namespace engine::render
