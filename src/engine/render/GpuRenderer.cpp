/*
 * Draws a frame through SDL's renderer, batching neighbouring quads that share a texture and clip
 * rectangle into one geometry call. Draw walks the list in order, fetches each texture from a
 * cache that uploads on demand, queues vertices in pixels and flushes whenever the texture or clip
 * changes. The cache is keyed by texture id and holds no ownership of the source textures, so
 * entries whose source has died are purged every 120 draws.
 */
#include <cmath>
#include <cstring>

#include "engine/render/Targets.h"

namespace engine::render {

// Textures go first: destroying the renderer frees its textures, and their handles would dangle
// afterwards.
GpuRenderer::~GpuRenderer() {
    for (auto& [id, c] : cache_)
        if (c.sdl) SDL_DestroyTexture(c.sdl);
    SDL_DestroyRenderer(renderer_);
}

// Returns null for a missing or zero-sized texture and when creation fails. A matching version
// returns the cached copy untouched; a newer one rewrites the pixels of the existing SDL texture.
SDL_Texture* GpuRenderer::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return nullptr;
    Cached& c = cache_[texture->id()];
    if (c.sdl && c.version == texture->version()) return c.sdl;
    if (!c.sdl) {
        c.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  texture->width(), texture->height());
        if (!c.sdl) {
            LogRenderError("Texture '" + texture->name() +
                           "' couldn't be uploaded: " + SDL_GetError());
            // Dropping the entry keeps null handles out of the cache, and the next draw tries
            // again.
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

void GpuRenderer::PurgeDead() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.texture.expired()) {
            SDL_DestroyTexture(it->second.sdl);
            // Erasing invalidates the iterator, so the walk continues from the one that erase
            // returns.
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

// Submits the queued quads with the clip currently set on the renderer, then empties the queue so
// that the next batch's indices start at 0 again. An empty queue isn't counted as a batch.
void GpuRenderer::Flush(SDL_Texture* texture) {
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

// The last parameter is unnamed because every call redraws the whole frame.
void GpuRenderer::Draw(const DrawList& list, const Viewport& vp, Color background, const Rect*) {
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
    // Flips y, as design y points up and pixel y down. At scale 0.625 with the viewport at 0,0,
    // design (720, 0) lands on pixel (450, 800).
    auto toPixel = [&](Vec2 d) -> SDL_FPoint {
        return {vp.x + d.x * vp.scale, vp.y + (vp.designHeight - d.y) * vp.scale};
    };
    SDL_Texture* current = nullptr;
    SDL_Rect currentClip = canvasClip;
    SDL_RenderSetClipRect(renderer_, &currentClip);
    for (const DrawQuad& q : list.quads) {
        if (q.color.a <= 0) continue;
        SDL_Texture* tex = q.texture ? Upload(q.texture) : nullptr;
        // Without this, a quad whose texture failed to upload would be drawn as a plain colour
        // fill.
        if (q.texture && !tex) continue;
        SDL_Rect clip = canvasClip;
        if (q.clipped) {
            const SDL_FPoint tl = toPixel({q.clip.xMin(), q.clip.yMax()});
            const SDL_FPoint br = toPixel({q.clip.xMax(), q.clip.yMin()});
            // Rounded outwards to keep partly covered pixels: edges at 10.4 and 20.2 give x 10 and
            // width 11.
            SDL_Rect r{static_cast<int>(std::floor(tl.x)), static_cast<int>(std::floor(tl.y)),
                       static_cast<int>(std::ceil(br.x) - std::floor(tl.x)),
                       static_cast<int>(std::ceil(br.y) - std::floor(tl.y))};
            if (!SDL_IntersectRect(&r, &canvasClip, &clip)) continue;  // clipped away entirely
        }
        const bool clipChanged = std::memcmp(&clip, &currentClip, sizeof clip) != 0;
        if (tex != current || clipChanged) {
            // Queued quads belong to the old texture and clip, so they must be submitted before
            // either changes.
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
        // Two triangles share the bottom-left to top-right diagonal; the second quad of a batch,
        // with base 4, gets 4, 5, 6, 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    }
    // The last batch has no following change to trigger it, and it still needs its clip, so this
    // comes before the reset.
    Flush(current);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (++frames_ % 120 == 0) PurgeDead();
}

}  // namespace engine::render
