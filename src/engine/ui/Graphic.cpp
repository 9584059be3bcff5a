/*
 * Turns the graphics of a canvas into textured, coloured quads in a draw list. Draw checks for a
 * RectTransform and calls the subclass's Populate, which works in local space, takes its colour
 * from FinalColor and hands rectangles to DrawContext::AddRect. AddRect maps them to world space,
 * drops what cannot be seen and appends the rest to the output. The context carries the alpha and
 * clip inherited from the hierarchy, so Populate need not know where in the tree it is drawing.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void DrawContext::AddRect(const Affine2& m, const Rect& r, const std::shared_ptr<Texture>& tex,
                          const UVRect& uv, Color c) const {
    // Callers rely on this test: the slicing code passes pieces of zero width or height and leaves
    // it to AddRect to drop them.
    if (!out || r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    DrawQuad q;
    q.corners[0] = m.Apply({r.xMin(), r.yMin()});
    q.corners[1] = m.Apply({r.xMin(), r.yMax()});
    q.corners[2] = m.Apply({r.xMax(), r.yMax()});
    q.corners[3] = m.Apply({r.xMax(), r.yMin()});
    q.texture = tex;
    q.uv = uv;
    q.color = c;
    q.clipped = clipped;
    q.clip = clip;
    if (clipped) {
        // Skip quads wholly outside the clip; the renderer cuts the rest.
        float x0 = q.corners[0].x, x1 = x0, y0 = q.corners[0].y, y1 = y0;
        // A rotated quad has no axis-aligned edges, so its bounding box is compared with the clip.
        // Merely touching the clip counts as outside: with a clip ending at x = 100, a quad from
        // 100 to 150 is skipped.
        for (auto& p : q.corners) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        if (x1 <= clip.xMin() || x0 >= clip.xMax() || y1 <= clip.yMin() || y0 >= clip.yMax())
            return;
    }
    out->quads.push_back(std::move(q));
}

void Graphic::Awake() {
    RectTransform::Ensure(gameObject());
}

RectTransform* Graphic::rectTransform() const {
    return RectTransform::Of(gameObject());
}

// Starts at the graphic's own object and climbs, so the nearest enabled canvas wins and disabled
// ones are passed over.
Canvas* Graphic::canvas() const {
    for (GameObject* o = gameObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

Color Graphic::FinalColor(const DrawContext& ctx) const {
    Color c = color_ * stateTint_;
    if (auto* fx = GetComponent<ColorEffect>(); fx && fx->enabled()) {
        // The effect scales colour but not alpha, which is what keeps a silhouette's outline:
        // strength 0.25 leaves 0.75 of each channel, strength 1 leaves black.
        float k = 1 - fx->strength();
        c.r *= k, c.g *= k, c.b *= k;
    }
    c.a *= ctx.alpha;
    return c;
}

void Graphic::Draw(const DrawContext& ctx) {
    if (!rectTransform()) return;
    Populate(ctx, transform().LocalToWorld());
}

// Neither raycastTarget nor transparency is considered here, so the caller has to check the flag.
bool Graphic::HitTest(Vec2 screenPoint) const {
    auto* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}

void Image::SetFillAmount(float v) {
    fillAmount_ = std::clamp(v, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
    if (!sprite_) return;
    if (auto* rt = rectTransform()) rt->SetSize(sprite_->size());
}

namespace {

/// The drawn area of a sprite in `r` keeping the sprite's aspect, centred.
Rect PreserveAspect(Rect r, Vec2 spriteSize) {
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    // A square sprite in a 200 by 100 rectangle has ratio 1 against 2, so it is drawn 100 wide and
    // shifted right by 50.
    float ratio = spriteSize.x / spriteSize.y;
    if (r.width / r.height > ratio) {
        float w = r.height * ratio;
        return {r.x + (r.width - w) / 2, r.y, w, r.height};
    }
    float h = r.width / ratio;
    return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

}  // namespace

void Image::Populate(const DrawContext& ctx, const Affine2& m) {
    Rect r = rectTransform()->rect();
    Color c = FinalColor(ctx);
    std::shared_ptr<Texture> tex = sprite_ ? sprite_->texture : nullptr;
    UVRect uv = sprite_ ? sprite_->uv() : UVRect{};
    if (sprite_ && preserveAspect && type != Type::Sliced) r = PreserveAspect(r, sprite_->size());

    if (type == Type::Filled) {
        float f = fillAmount_;
        if (f <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            // The texture range is cut by the same fraction as the width, so a fill uncovers the
            // picture and does not squeeze it.
            float w = r.width * f, du = (uv.u1 - uv.u0) * f;
            if (fillOrigin == 0) {
                ctx.AddRect(m, {r.x, r.y, w, r.height}, tex, {uv.u0, uv.v0, uv.u0 + du, uv.v1}, c);
            } else {
                ctx.AddRect(m, {r.xMax() - w, r.y, w, r.height}, tex,
                            {uv.u1 - du, uv.v0, uv.u1, uv.v1}, c);
            }
        } else {
            float h = r.height * f, dv = (uv.v1 - uv.v0) * f;
            if (fillOrigin == 0) {  // from the bottom: the image's lower rows (larger v)
                ctx.AddRect(m, {r.x, r.y, r.width, h}, tex, {uv.u0, uv.v1 - dv, uv.u1, uv.v1}, c);
            } else {
                ctx.AddRect(m, {r.x, r.yMax() - h, r.width, h}, tex,
                            {uv.u0, uv.v0, uv.u1, uv.v0 + dv}, c);
            }
        }
        return;
    }
    // A sliced image lacking a sprite, texture or border falls through to the single quad at the
    // end.
    if (type == Type::Sliced && sprite_ && sprite_->hasBorder() && sprite_->texture) {
        float k = pixelsPerUnitMultiplier > 0 ? 1 / pixelsPerUnitMultiplier : 1;
        float bl = sprite_->border[0] * k, bb = sprite_->border[1] * k;
        float br = sprite_->border[2] * k, bt = sprite_->border[3] * k;
        // Borders wider than the rectangle shrink together.
        if (bl + br > r.width && bl + br > 0) {
            float s = r.width / (bl + br);
            bl *= s, br *= s;
        }
        if (bb + bt > r.height && bb + bt > 0) {
            float s = r.height / (bb + bt);
            bb *= s, bt *= s;
        }
        const float tw = static_cast<float>(sprite_->texture->width());
        const float th = static_cast<float>(sprite_->texture->height());
        float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
        float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
        // Texture coordinates use the unscaled border, as they pick source pixels whatever size
        // those are drawn at: 16 of 64 pixels gives 0, 0.25, 0.75 and 1 for a sprite covering the
        // whole texture.
        float us[4] = {uv.u0, uv.u0 + sprite_->border[0] / tw, uv.u1 - sprite_->border[2] / tw,
                       uv.u1};
        // v runs top-down: the bottom edge of the quad is the larger v.
        float vs[4] = {uv.v1, uv.v1 - sprite_->border[1] / th, uv.v0 + sprite_->border[3] / th,
                       uv.v0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                ctx.AddRect(m, Rect::MinMax(xs[i], ys[j], xs[i + 1], ys[j + 1]), tex,
                            {us[i], vs[j + 1], us[i + 1], vs[j]}, c);
        return;
    }
    ctx.AddRect(m, r, tex, uv, c);
}

void RawImage::Populate(const DrawContext& ctx, const Affine2& m) {
    ctx.AddRect(m, rectTransform()->rect(), texture, uvRect, FinalColor(ctx));
}

}  // namespace engine::ui
