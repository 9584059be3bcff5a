#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

namespace engine::ui {

class Canvas;
class RectTransform;

/// What a graphic writes its quads into while a draw list is built: the output plus the state
/// inherited from the hierarchy (group alpha, clip, colour effect).
struct DrawContext {
    DrawList* out = nullptr;
    float alpha = 1;
    bool clipped = false;
    Rect clip;

    /// Adds an axis-aligned rectangle of the graphic's local space, mapped through `toWorld`.
    void AddRect(const Affine2& toWorld, const Rect& local, const std::shared_ptr<Texture>& tex,
                 const UVRect& uv, Color color) const;
};

/// Base of everything a canvas draws: a colour (tint and alpha), a raycast-target flag, and the
/// quads it emits. Draws in its object's RectTransform (added when missing).
class Graphic : public Component {
  public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }

    /// A second colour multiplied in, owned by a selectable's state tint (pressed, disabled), so
    /// the graphic's own colour stays the art's.
    Color stateTint() const { return stateTint_; }
    void SetStateTint(Color c) { stateTint_ = c; }

    /// Whether the pointer can hit this graphic.
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    /// The canvas this graphic draws in (null when it is not under any canvas).
    Canvas* canvas() const;

    /// Emits this graphic's quads (already tinted by `ctx.alpha`).
    void Draw(const DrawContext& ctx);
    /// Whether a screen point (design units) hits this graphic's area.
    virtual bool HitTest(Vec2 screenPoint) const;

    /// The colour the quads get: colour × the colour effect × the inherited alpha.
    Color FinalColor(const DrawContext& ctx) const;

  protected:
    void Awake() override;
    virtual void Populate(const DrawContext& ctx, const Affine2& toWorld) = 0;

    Color color_ = Color::White();
    Color stateTint_ = Color::White();
};

/// A sprite (or a plain colour when there is none), drawn simple, 9-sliced or filled.
class Image : public Graphic {
  public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };
    /// Where a horizontal fill starts: 0 = left, 1 = right (vertical: 0 = bottom, 1 = top).
    int fillOrigin = 0;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount() const { return fillAmount_; }
    /// Clamped to 0..1.
    void SetFillAmount(float v);
    bool preserveAspect = false;
    /// Sized slices keep the sprite's border at this many design units per sprite pixel.
    float pixelsPerUnitMultiplier = 1;

    /// Resizes the rectangle to the sprite's pixel size.
    void SetNativeSize();

  protected:
    void Populate(const DrawContext& ctx, const Affine2& toWorld) override;

  private:
    std::shared_ptr<Sprite> sprite_;
    float fillAmount_ = 1;
};

/// A whole texture (or a part of it through `uvRect`).
class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;
    UVRect uvRect;

  protected:
    void Populate(const DrawContext& ctx, const Affine2& toWorld) override;
};

/// Darkens the graphics of its object: strength 0 draws them as they are, 1 as a black
/// silhouette (the shape's alpha kept).
class ColorEffect : public Component {
  public:
    float strength() const { return strength_; }
    void SetStrength(float s) { strength_ = s < 0 ? 0 : (s > 1 ? 1 : s); }

  private:
    float strength_ = 0;
};

}  // namespace engine::ui
