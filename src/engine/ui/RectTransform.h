#pragma once

#include <array>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace engine::ui {

/// The layout rectangle of a UI object. Lives as a component beside the object's Transform and
/// drives it: the Transform's local position is where this rectangle's pivot sits in the parent's
/// space, so moving the Transform (tweens, drags) moves the rectangle and the other way round.
///
/// Anchors (`anchorMin`, `anchorMax`, in the parent rectangle's unit square) give the reference
/// points in the parent; `sizeDelta` is the size beyond the anchors' distance (the plain size when
/// both anchors coincide); `anchoredPosition` is the pivot's offset from the anchor reference
/// point (the anchors' rectangle interpolated at the pivot). A parent without a rectangle counts
/// as a zero-sized rectangle at its origin. When a rectangle's size changes, its children keep
/// their anchored positions (stretched children follow the new size).
class RectTransform : public Component {
  public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 anchoredPosition() const;

    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    /// Keeps the rectangle where it is on screen (the anchored position follows).
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    /// Sets the size along one axis (0 = x, 1 = y) whatever the anchors are.
    void SetSizeWithCurrentAnchors(int axis, float size);
    void SetSize(Vec2 size) {
        SetSizeWithCurrentAnchors(0, size.x);
        SetSizeWithCurrentAnchors(1, size.y);
    }
    /// Fills the parent (anchors 0..1, no size delta, centred).
    void Stretch();

    /// The rectangle in this object's local space (the pivot at the origin).
    Rect rect() const;
    Vec2 size() const;
    /// Corners in world space (design units): bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> GetWorldCorners() const;
    /// Axis-aligned bounds of the world corners.
    Rect WorldRect() const;
    /// Whether a point in design units falls inside the rectangle as drawn.
    bool ContainsScreenPoint(Vec2 screenPoint) const;

    /// A screen point (design units; the UI camera maps them one to one) as a point in this
    /// rectangle's local plane. Absent when the plane is degenerate (zero scale).
    std::optional<Vec2> ScreenPointToLocalPoint(Vec2 screenPoint) const;
    /// The same point in world space, on this rectangle's plane.
    std::optional<Vec3> ScreenPointToWorldPoint(Vec2 screenPoint) const;

    /// The parent's rectangle (local to the parent), or the zero rectangle at its origin.
    Rect ParentRect() const;

    /// The rectangle of an object (null when it has none).
    static RectTransform* Of(const GameObject* o) {
        return o ? o->GetComponent<RectTransform>() : nullptr;
    }
    /// The rectangle of an object, added when missing.
    static RectTransform* Ensure(GameObject* o);

    /// Bumped on every change of this rectangle's size or anchors (layout and text caches).
    uint64_t version() const { return version_; }

  protected:
    void Awake() override;

  private:
    Vec2 AnchorReference(const Rect& parentRect) const;
    /// Applies a change of anchors/size, keeping this rectangle's anchored position and
    /// re-placing the children.
    template <class F>
    void ChangeKeepingAnchored(F&& change);
    void ReplaceChildren(const Rect& oldRect);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    uint64_t version_ = 1;
};

}  // namespace engine::ui
