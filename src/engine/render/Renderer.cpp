#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/App.h"

namespace engine::render {

namespace {

void LogError(const std::string& line) {
    if (App* app = App::TryCurrent()) app->console().Error(line);
}

uint8_t To8(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window)
    : renderer_(renderer), surface_(surface), window_(window) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    for (auto& [id, c] : cache_)
        if (c.sdl) SDL_DestroyTexture(c.sdl);
    SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window, bool vsync) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        LogError(std::string("Renderer couldn't be created: ") + SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(r, nullptr, window));
}

std::unique_ptr<Renderer> Renderer::Offscreen(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        LogError(std::string("Off-screen surface couldn't be created: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        LogError(std::string("Software renderer couldn't be created: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(r, s, nullptr));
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

SDL_Texture* Renderer::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return nullptr;
    Cached& c = cache_[texture->id()];
    if (c.sdl && c.version == texture->version()) return c.sdl;
    if (!c.sdl) {
        c.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  texture->width(), texture->height());
        if (!c.sdl) {
            LogError("Texture '" + texture->name() + "' couldn't be uploaded: " + SDL_GetError());
            cache_.erase(texture->id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(c.sdl, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(c.sdl, SDL_ScaleModeLinear);
        c.texture = texture;
    }
    SDL_UpdateTexture(c.sdl, nullptr, texture->pixels(), static_cast<int>(texture->pitch()));
    c.version = texture->version();
    return c.sdl;
}

void Renderer::PurgeDead() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.texture.expired()) {
            SDL_DestroyTexture(it->second.sdl);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Flush(SDL_Texture* texture) {
    if (indices_.empty()) return;
    std::vector<SDL_Vertex> v(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const Vertex& s = vertices_[i];
        v[i].position = {s.x, s.y};
        v[i].color = {s.r, s.g, s.b, s.a};
        v[i].tex_coord = {s.u, s.v};
    }
    SDL_RenderGeometry(renderer_, texture, v.data(), static_cast<int>(v.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
    ++batches_;
}

void Renderer::Draw(const ui::DrawList& list, const Viewport& vp, Color background) {
    batches_ = 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const float vw = vp.designWidth * vp.scale, vh = vp.designHeight * vp.scale;
    SDL_FRect canvas{vp.x, vp.y, vw, vh};
    SDL_SetRenderDrawColor(renderer_, To8(background.r), To8(background.g), To8(background.b), 255);
    SDL_RenderFillRectF(renderer_, &canvas);

    // Everything is clipped to the canvas so nothing spills into the letterbox bars.
    const SDL_Rect canvasClip{static_cast<int>(std::floor(vp.x)),
                              static_cast<int>(std::floor(vp.y)), static_cast<int>(std::ceil(vw)),
                              static_cast<int>(std::ceil(vh))};
    auto toPixel = [&](Vec2 d) -> SDL_FPoint {
        return {vp.x + d.x * vp.scale, vp.y + (vp.designHeight - d.y) * vp.scale};
    };
    SDL_Texture* current = nullptr;
    SDL_Rect currentClip = canvasClip;
    SDL_RenderSetClipRect(renderer_, &currentClip);
    for (const ui::DrawQuad& q : list.quads) {
        if (q.color.a <= 0) continue;
        SDL_Texture* tex = q.texture ? Upload(q.texture) : nullptr;
        if (q.texture && !tex) continue;
        SDL_Rect clip = canvasClip;
        if (q.clipped) {
            const SDL_FPoint tl = toPixel({q.clip.xMin(), q.clip.yMax()});
            const SDL_FPoint br = toPixel({q.clip.xMax(), q.clip.yMin()});
            SDL_Rect r{static_cast<int>(std::floor(tl.x)), static_cast<int>(std::floor(tl.y)),
                       static_cast<int>(std::ceil(br.x) - std::floor(tl.x)),
                       static_cast<int>(std::ceil(br.y) - std::floor(tl.y))};
            if (!SDL_IntersectRect(&r, &canvasClip, &clip)) continue;  // clipped away entirely
        }
        const bool clipChanged = std::memcmp(&clip, &currentClip, sizeof clip) != 0;
        if (tex != current || clipChanged) {
            Flush(current);
            current = tex;
            if (clipChanged) {
                currentClip = clip;
                SDL_RenderSetClipRect(renderer_, &currentClip);
            }
        }
        const uint8_t r = To8(q.color.r), g = To8(q.color.g), b = To8(q.color.b),
                      a = To8(q.color.a);
        // Corners: bottom-left, top-left, top-right, bottom-right.
        const float us[4] = {q.uv.u0, q.uv.u0, q.uv.u1, q.uv.u1};
        const float vs[4] = {q.uv.v1, q.uv.v0, q.uv.v0, q.uv.v1};
        const int base = static_cast<int>(vertices_.size());
        for (int i = 0; i < 4; ++i) {
            const SDL_FPoint p = toPixel(q.corners[i]);
            vertices_.push_back({p.x, p.y, r, g, b, a, us[i], vs[i]});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    }
    Flush(current);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (surface_) SDL_RenderFlush(renderer_);
    if (++frames_ % 120 == 0) PurgeDead();
}

void Renderer::Present() {
    if (!surface_) SDL_RenderPresent(renderer_);
}

std::shared_ptr<Texture> Renderer::ReadPixels() {
    const int w = width(), h = height();
    auto out = std::make_shared<Texture>(w, h, "screenshot");
    SDL_RenderFlush(renderer_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels(),
                             static_cast<int>(out->pitch())) != 0) {
        LogError(std::string("Frame couldn't be read back: ") + SDL_GetError());
        return nullptr;
    }
    return out;
}

bool Renderer::SavePng(const std::string& path) {
    auto pixels = ReadPixels();
    return pixels && render::SavePng(*pixels, path);
}

bool SavePng(const Texture& texture, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(texture.pixels()), texture.width(), texture.height(), 32,
        static_cast<int>(texture.pitch()), SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        LogError(std::string("Screenshot surface couldn't be made: ") + SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) LogError("Screenshot '" + path + "' couldn't be written: " + IMG_GetError());
    return ok;
}

}  // namespace engine::render
