/*
 * Derives rectangles on demand from anchors, pivot and size delta, walking up through the parents;
 * no computed rectangle is cached. The position is stored solely in the Transform, and the
 * anchored position is its difference from a reference point in the parent's rectangle. A change
 * to either rectangle therefore alters the anchored position unless the Transform is rewritten.
 * The setters record the old state, apply the change, restore the anchored position and let
 * ReplaceChildren do the same down the tree.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::ui {

namespace {

// The pivot is the origin: size 100x40 with pivot (0.5, 1) spans x from -50 to 50 and y from -40
// to 0.
Rect RectOf(Vec2 size, Vec2 pivot) {
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace

RectTransform* RectTransform::Ensure(GameObject* o) {
    if (!o) return nullptr;
    if (auto* r = o->GetComponent<RectTransform>()) return r;
    // Children placed while this object had no rectangle measured their anchors against a
    // zero-sized rectangle at its origin; they keep their anchored positions.
    struct Kept {
        RectTransform* rt;
        Vec2 anchored;
        Rect rect;
    };
    // Must be read before the component is added. The new rectangle is 100x100 with a centred
    // pivot, so the reference of a child anchored at (0, 1) jumps from (0, 0) to (-50, 50).
    std::vector<Kept> kept;
    for (auto& child : o->children())
        if (auto* cr = Of(child.get())) kept.push_back({cr, cr->anchoredPosition(), cr->rect()});
    auto* added = o->AddComponent<RectTransform>();
    for (auto& k : kept) {
        k.rt->SetAnchoredPosition(k.anchored);
        k.rt->ReplaceChildren(k.rect);  // stretched children changed size with the new parent
    }
    return added;
}

void RectTransform::Awake() {}

// Recursive: the parent's rect() needs its own size, which asks its parent in turn, so the cost
// grows with depth.
Rect RectTransform::ParentRect() const {
    GameObject* parent = gameObject()->parentObject();
    if (auto* pr = Of(parent)) return pr->rect();
    return {};
}

// Anchors spanning a 200 wide parent with a size delta of -20 give 180; coinciding anchors give
// the size delta itself.
Vec2 RectTransform::size() const {
    Rect p = ParentRect();
    return {(anchorMax_.x - anchorMin_.x) * p.width + sizeDelta_.x,
            (anchorMax_.y - anchorMin_.y) * p.height + sizeDelta_.y};
}

Rect RectTransform::rect() const {
    return RectOf(size(), pivot_);
}

Vec2 RectTransform::AnchorReference(const Rect& p) const {
    Vec2 lo{p.x + anchorMin_.x * p.width, p.y + anchorMin_.y * p.height};
    Vec2 hi{p.x + anchorMax_.x * p.width, p.y + anchorMax_.y * p.height};
    // A parent spanning -100 to 100 with anchors at 0 and 1 and a centred pivot gives 0.
    return {Lerp(lo.x, hi.x, pivot_.x), Lerp(lo.y, hi.y, pivot_.y)};
}

Vec2 RectTransform::anchoredPosition() const {
    return transform().localPosition().xy() - AnchorReference(ParentRect());
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    Vec3 p = transform().localPosition();
    Vec2 ref = AnchorReference(ParentRect());
    // Keeps z. The version stays the same, as neither size nor anchors change.
    transform().SetLocalPosition({ref.x + v.x, ref.y + v.y, p.z});
}

template <class F>
void RectTransform::ChangeKeepingAnchored(F&& change) {
    // Both values depend on the fields about to change, so they are read first.
    Vec2 anchored = anchoredPosition();
    Rect oldRect = rect();
    change();
    SetAnchoredPosition(anchored);
    ++version_;
    ReplaceChildren(oldRect);
}

// Call after this object's own fields have changed, while its children's Transforms still hold
// positions made for oldRect. Unchanged rectangles end the recursion, so it goes deeper only where
// a child's rectangle changed too.
void RectTransform::ReplaceChildren(const Rect& oldRect) {
    Rect newRect = rect();
    if (newRect == oldRect) return;
    for (auto& child : gameObject()->children()) {
        auto* cr = Of(child.get());
        if (!cr) continue;
        // The child's anchored position is measured against the old parent rectangle.
        Rect childOld =
            RectOf({(cr->anchorMax_.x - cr->anchorMin_.x) * oldRect.width + cr->sizeDelta_.x,
                    (cr->anchorMax_.y - cr->anchorMin_.y) * oldRect.height + cr->sizeDelta_.y},
                   cr->pivot_);
        // If a centred parent grows from 100 to 200 wide, a left-anchored child at local x -40 has
        // anchored x -40 + 50 = 10 and moves to -100 + 10 = -90.
        Vec2 anchored = cr->transform().localPosition().xy() - cr->AnchorReference(oldRect);
        cr->SetAnchoredPosition(anchored);
        ++cr->version_;
        cr->ReplaceChildren(childOld);
    }
}

void RectTransform::SetAnchorMin(Vec2 v) {
    ChangeKeepingAnchored([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vec2 v) {
    ChangeKeepingAnchored([&] { anchorMax_ = v; });
}
// Changing both in one step re-places the children once and avoids a passing state with mixed
// anchors.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    ChangeKeepingAnchored([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}
void RectTransform::SetSizeDelta(Vec2 v) {
    // An equal value leaves the version alone, so repeated layout doesn't invalidate caches.
    if (v == sizeDelta_) return;
    ChangeKeepingAnchored([&] { sizeDelta_ = v; });
}

void RectTransform::SetPivot(Vec2 v) {
    // Keep the rectangle in place: the pivot point moves inside it.
    Vec2 s = size();
    Vec2 shift{(v.x - pivot_.x) * s.x, (v.y - pivot_.y) * s.y};
    Vec3 p = transform().localPosition();
    // The shift is in this rectangle's own space, but the position is in the parent's, so rotation
    // and scale must be applied. Moving the pivot from 0.5 to 1 on a height of 40 shifts it by 20
    // before that.
    Vec2 local = transform().LocalMatrix().ApplyVector(shift);
    Rect oldRect = rect();
    pivot_ = v;
    transform().SetLocalPosition({p.x + local.x, p.y + local.y, p.z});
    ++version_;
    // Children are placed relative to the pivot; their anchored positions stay.
    ReplaceChildren(oldRect);
}

// Solves size() for the delta: a wanted width of 150 on anchors spanning 200 gives -50. Any axis
// other than 0 means y.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float sz) {
    Rect p = ParentRect();
    Vec2 d = sizeDelta_;
    if (axis == 0)
        d.x = sz - (anchorMax_.x - anchorMin_.x) * p.width;
    else
        d.y = sz - (anchorMax_.y - anchorMin_.y) * p.height;
    SetSizeDelta(d);
}

void RectTransform::Stretch() {
    ChangeKeepingAnchored([&] {
        anchorMin_ = {0, 0};
        anchorMax_ = {1, 1};
        sizeDelta_ = {0, 0};
    });
    // The change above restores the former anchored position, so it has to be cleared afterwards.
    SetAnchoredPosition({0, 0});
}

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    Affine2 m = transform().LocalToWorld();
    return {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}),
            m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.yMin()})};
}

Rect RectTransform::WorldRect() const {
    auto c = GetWorldCorners();
    // Rotation or negative scale can make any corner the extreme one, so all four are compared.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

std::optional<Vec2> RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint) const {
    Affine2 m = transform().LocalToWorld();
    float det = m.a * m.d - m.b * m.c;
    // A collapsed plane has no usable inverse, and a non-finite matrix is rejected as well.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return std::nullopt;
    Vec2 local = m.Inverse().Apply(screenPoint);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return std::nullopt;
    return local;
}

std::optional<Vec3> RectTransform::ScreenPointToWorldPoint(Vec2 screenPoint) const {
    // The local point serves only as a test that the plane is usable; its value is dropped.
    if (!ScreenPointToLocalPoint(screenPoint)) return std::nullopt;
    // The UI camera looks straight down the view axis: the point keeps x and y, and lies at the
    // rectangle's depth.
    return Vec3{screenPoint.x, screenPoint.y, transform().position().z};
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
    auto local = ScreenPointToLocalPoint(screenPoint);
    // Testing in local space follows the rotated shape exactly, where WorldRect would include the
    // empty corners of its bounds.
    return local && rect().Contains(*local);
}

}  // namespace engine::ui
