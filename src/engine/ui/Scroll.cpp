/*
 * Scrolls content inside a viewport and moves the bars that show and drive its position. Drag and
 * wheel events propose a new content position, which passes through CalculateOffset and
 * SetContentAnchored. LateLayout then runs the spring and the glide, measures speed during a drag
 * and copies the result to the bars. A bar moved by the player works the other way: Set notifies,
 * and the listener hooked in LateLayout calls OnScrollbar. Bounds are read afresh from the
 * rectangles in the view's space, so the content may change size between frames.
 */
#include "engine/ui/Scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"

namespace engine::ui {

// ---- Scrollbar ----

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::SetValue(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::SetSize(float s) {
    // A size that is not finite counts as a full track. This test must come before the comparison
    // below, since NaN equals nothing.
    s = std::clamp(std::isfinite(s) ? s : 1.0f, 0.0f, 1.0f);
    if (s == size_) return;
    size_ = s;
    UpdateVisuals();
}

void Scrollbar::Set(float v, bool notify) {
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, 0.0f, 1.0f);
    // Steps include both ends, so 5 steps give 4 intervals: 0.3 * 4 = 1.2 rounds to 1, which is
    // 0.25. With 0 or 1 steps the division is skipped.
    if (numberOfSteps > 1) {
        float steps = static_cast<float>(numberOfSteps - 1);
        v = std::round(v * steps) / steps;
    }
    // Compares after snapping, so a drag within one step neither redraws nor notifies.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    // The handle travels only over the part of the track it does not cover. With value 0.5 and
    // size 0.2 it starts at 0.4 and ends at 0.6; reversed, value 0.25 starts at 1 - 0.2 - 0.2 =
    // 0.6.
    float start = value_ * (1 - size_);
    if (reversed()) start = 1 - size_ - start;
    Vec2 mn{0, 0}, mx{1, 1};
    if (vertical()) {
        mn.y = start;
        mx.y = start + size_;
    } else {
        mn.x = start;
        mx.x = start + size_;
    }
    // The anchors alone carry position and size, as fractions of the parent. Zeroing the other two
    // removes any leftover offset, and the handle follows a resized track without another call.
    h->SetAnchors(mn, mx);
    h->SetSizeDelta({0, 0});
    h->SetAnchoredPosition({0, 0});
}

void Scrollbar::MoveTo(Vec2 screenPoint) {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    auto* track = RectTransform::Of(h->gameObject()->parentObject());
    if (!track) return;
    auto local = track->ScreenPointToLocalPoint(screenPoint);
    if (!local) return;
    Rect r = track->rect();
    float len = vertical() ? r.height : r.width;
    float handleLen = len * size_;
    // Distance from the track's low end to the handle's low edge, with the pointer on the handle's
    // centre. On a track of 100 with size 0.2, a pointer at 50 gives 50 - 10 = 40, and 40 / 80 is
    // value 0.5.
    float along = (vertical() ? local->y - r.y : local->x - r.x) -
                  (vertical() ? grabOffset_.y : grabOffset_.x) - handleLen / 2;
    float room = len - handleLen;
    // A handle that fills the track has no room to move, so this avoids dividing by zero.
    float v = room > 0 ? along / room : 0;
    if (reversed()) v = 1 - v;
    SetValue(v);
}

void Scrollbar::OnPointerDown(input::PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    RectTransform* h = handleRect.Get();
    // A press on the track (not the handle) jumps there.
    if (h && !h->ContainsScreenPoint(e.position)) {
        grabOffset_ = {};
        MoveTo(e.position);
    }
}

void Scrollbar::OnInitializePotentialDrag(input::PointerEventData& e) {
    e.useDragThreshold = false;
}

void Scrollbar::OnBeginDrag(input::PointerEventData& e) {
    // Cleared first, so a drag that did not start on the handle centres it under the pointer.
    grabOffset_ = {};
    RectTransform* h = handleRect.Get();
    if (!h || !IsInteractable()) return;
    auto* track = RectTransform::Of(h->gameObject()->parentObject());
    if (track && h->ContainsScreenPoint(e.pressPosition)) {
        auto local = track->ScreenPointToLocalPoint(e.pressPosition);
        auto c = h->WorldRect().center();
        auto centre = track->ScreenPointToLocalPoint(c);
        // Remembers where on the handle the press landed. Pressed at 55 with the centre at 50, the
        // offset is 5, so a pointer at 65 puts the centre at 60 and the handle does not jump.
        if (local && centre) grabOffset_ = *local - *centre;
    }
}

void Scrollbar::OnDrag(input::PointerEventData& e) {
    if (IsInteractable()) MoveTo(e.position);
}

// ---- ScrollRect ----

namespace {

// Resistance past an edge: the result grows ever more slowly and stays below viewSize. Stretching
// 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43. The sign follows the input.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

void ScrollRect::Awake() {
    RectTransform::Ensure(gameObject());
}

void ScrollRect::OnEnable() {
    Runtime().AddLate(this);
    // Forgets the last position, so a move made while disabled is neither reported nor taken for
    // speed.
    hasPrev_ = false;
}

void ScrollRect::OnDisable() {
    Runtime().RemoveLate(this);
    // A drag cut short by disabling must not hold back the spring and glide after the next enable.
    dragging_ = false;
    velocity_ = {};
}

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return RectTransform::Of(gameObject());
}

Rect ScrollRect::ViewBounds() const {
    RectTransform* v = View();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return {};
    Affine2 toView = v->transform().WorldToLocal();
    auto corners = c->GetWorldCorners();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // Takes the extremes of the transformed corners, so rotated or scaled content still gets an
    // upright box in view space.
    for (auto& p : corners) {
        Vec2 q = toView.Apply(p);
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

// Tests the content as if already moved by `delta`. In a view from 0 to 100, content from -120 to
// 80 leaves a gap on the right and gives x = 20. Content smaller than the view is held to the left
// and top edges.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Rect view = ViewBounds();
    Rect c = ContentBounds();
    c.x += delta.x;
    c.y += delta.y;
    if (horizontal) {
        if (c.width <= view.width)
            offset.x = view.xMin() - c.xMin();
        else if (c.xMin() > view.xMin())
            offset.x = view.xMin() - c.xMin();
        else if (c.xMax() < view.xMax())
            offset.x = view.xMax() - c.xMax();
    }
    if (vertical) {
        if (c.height <= view.height)
            offset.y = view.yMax() - c.yMax();
        else if (c.yMax() < view.yMax())
            offset.y = view.yMax() - c.yMax();
        else if (c.yMin() > view.yMin())
            offset.y = view.yMin() - c.yMin();
    }
    return offset;
}

// The common gate for content moves: a locked axis keeps its current coordinate, and a position
// that is not finite is dropped whole.
void ScrollRect::SetContentAnchored(Vec2 pos) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    if (!horizontal) pos.x = cur.x;
    if (!vertical) pos.y = cur.y;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
    if (pos != cur) c->SetAnchoredPosition(pos);
}

void ScrollRect::MoveContent(Vec2 viewDelta) {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return;
    // View space to the content's parent space.
    Vec2 world = v->transform().LocalToWorld().ApplyVector(viewDelta);
    Vec2 parentDelta = world;
    if (GameObject* p = c->gameObject()->parentObject())
        parentDelta = p->transform().WorldToLocal().ApplyVector(world);
    SetContentAnchored(c->anchoredPosition() + parentDelta);
}

Vec2 ScrollRect::normalizedPosition() const {
    Rect view = ViewBounds();
    Rect c = ContentBounds();
    Vec2 n;
    // Share of the hidden length lying before the view. A view from 0 to 100 over content from -50
    // to 250 gives 50 / 200 = 0.25. Content that fits has no hidden length, so it reports only 0
    // or 1.
    n.x = c.width > view.width ? (view.xMin() - c.xMin()) / (c.width - view.width)
                               : (view.xMin() > c.xMin() ? 1.0f : 0.0f);
    n.y = c.height > view.height ? (view.yMin() - c.yMin()) / (c.height - view.height)
                                 : (view.yMin() > c.yMin() ? 1.0f : 0.0f);
    return n;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    if (!std::isfinite(v)) return;
    Rect view = ViewBounds();
    Rect c = ContentBounds();
    float room = c.height - view.height;
    // Inverse of normalizedPosition: 0.25 with 200 of room puts the content's lower edge 50 below
    // the view's. Values outside 0..1 are accepted, and LateLayout pulls the content back unless
    // movement is unrestricted.
    float wantMin = view.yMin() - v * room;
    MoveContent({0, wantMin - c.yMin()});
    // Otherwise an earlier glide would carry the content away from the requested place.
    velocity_.y = 0;
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    if (!std::isfinite(v)) return;
    Rect view = ViewBounds();
    Rect c = ContentBounds();
    float room = c.width - view.width;
    float wantMin = view.xMin() - v * room;
    MoveContent({wantMin - c.xMin(), 0});
    velocity_.x = 0;
}

void ScrollRect::OnInitializePotentialDrag(input::PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(input::PointerEventData& e) {
    RectTransform* v = View();
    RectTransform* c = content.Get();
    if (!v || !c) return;
    // From the press point: the content stays under the finger, threshold included.
    auto local = v->ScreenPointToLocalPoint(e.pressPosition);
    if (!local) return;
    pointerStart_ = *local;
    contentStart_ = c->anchoredPosition();
    // Set last, so OnDrag ignores a drag whose start point could not be resolved.
    dragging_ = true;
}

void ScrollRect::OnDrag(input::PointerEventData& e) {
    if (!dragging_) return;
    RectTransform* v = View();
    RectTransform* c = content.Get();
    if (!v || !c) return;
    auto local = v->ScreenPointToLocalPoint(e.position);
    if (!local) return;
    // Measured from the start of the drag and not from the previous event, so the rubber band is
    // applied once to the whole distance and does not build up.
    Vec2 delta = *local - pointerStart_;
    Vec2 world = v->transform().LocalToWorld().ApplyVector(delta);
    Vec2 parentDelta = world;
    if (GameObject* p = c->gameObject()->parentObject())
        parentDelta = p->transform().WorldToLocal().ApplyVector(world);
    Vec2 pos = contentStart_ + parentDelta;
    Vec2 cur = c->anchoredPosition();
    if (!horizontal) pos.x = cur.x;
    if (!vertical) pos.y = cur.y;
    // The bounds still reflect the current position, hence the difference from `cur`.
    Vec2 offset = CalculateOffset(pos - cur);
    pos += offset;
    if (movementType == MovementType::Elastic) {
        Rect view = ViewBounds();
        // The offset has already put the content back at the edge; this lets part of the overshoot
        // return. Dragged 100 too far in a view of 200, it shows about 43 past the edge.
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.height);
    }
    SetContentAnchored(pos);
}

void ScrollRect::OnEndDrag(input::PointerEventData&) {
    // The velocity is kept, and LateLayout turns it into the glide.
    dragging_ = false;
}

void ScrollRect::OnScroll(input::PointerEventData& e) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 d = e.scrollDelta;
    d.y = -d.y;  // wheel away from the user shows what is above
    // A view that scrolls one way also takes the other wheel axis when that is the stronger one.
    if (vertical && !horizontal && std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    if (horizontal && !vertical && std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    Vec2 cur = c->anchoredPosition();
    Vec2 pos = cur + d * scrollSensitivity;
    // The wheel stops at the edge even in Elastic mode; only drags stretch.
    if (movementType != MovementType::Unrestricted) pos += CalculateOffset(pos - cur);
    velocity_ = {};
    SetContentAnchored(pos);
}

void ScrollRect::OnScrollbar(bool verticalBar, float value) {
    // Blocks feedback: the view writing to its own bars must not move the content.
    if (updatingBars_) return;
    if (verticalBar)
        SetVerticalNormalizedPosition(value);
    else
        SetHorizontalNormalizedPosition(value);
}

void ScrollRect::UpdateScrollbars() {
    updatingBars_ = true;
    Rect view = ViewBounds();
    Rect c = ContentBounds();
    Vec2 n = normalizedPosition();
    if (Scrollbar* b = verticalScrollbar.Get()) {
        // A view of 100 over content of 400 gives a handle of 0.25. Empty content fills the track.
        b->SetSize(c.height > 0 ? std::min(1.0f, view.height / c.height) : 1);
        b->SetValueWithoutNotify(n.y);
    }
    if (Scrollbar* b = horizontalScrollbar.Get()) {
        b->SetSize(c.width > 0 ? std::min(1.0f, view.width / c.width) : 1);
        b->SetValueWithoutNotify(n.x);
    }
    updatingBars_ = false;
}

void ScrollRect::LateLayout() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Follow the scroll bars the player moves.
    Handle<ScrollRect> self(this);
    // The bar fields are public and may change at any time, so each pass compares them with the
    // hooked ones. The old listener must go before its id is overwritten, or the former bar would
    // keep moving this view.
    if (!(verticalScrollbar == vBarHooked_)) {
        if (Scrollbar* old = vBarHooked_.Get()) old->onValueChanged.RemoveListener(vBarListener_);
        vBarHooked_ = verticalScrollbar;
        if (Scrollbar* b = verticalScrollbar.Get())
            vBarListener_ = b->onValueChanged.AddListener([self](float v) {
                if (ScrollRect* s = self.Get()) s->OnScrollbar(true, v);
            });
    }
    if (!(horizontalScrollbar == hBarHooked_)) {
        if (Scrollbar* old = hBarHooked_.Get()) old->onValueChanged.RemoveListener(hBarListener_);
        hBarHooked_ = horizontalScrollbar;
        if (Scrollbar* b = horizontalScrollbar.Get())
            hBarListener_ = b->onValueChanged.AddListener([self](float v) {
                if (ScrollRect* s = self.Get()) s->OnScrollbar(false, v);
            });
    }

    float dt = App::Current().clock().unscaledDeltaTime();
    Vec2 offset = CalculateOffset({0, 0});
    if (!dragging_ && dt > 0 && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 pos = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? pos.x : pos.y;
            float& v = axis == 0 ? velocity_.x : velocity_.y;
            float off = axis == 0 ? offset.x : offset.y;
            if (movementType == MovementType::Elastic && off != 0) {
                // Closes the same share of the gap per unit of time at any frame rate. With
                // elasticity 0.1, a frame of 1/60 s closes about 68%. The lower limit on
                // elasticity avoids dividing by zero, and gaps under half a unit close at once.
                float k = 1 - std::pow(0.001f, dt / std::max(elasticity, 0.01f));
                p += std::fabs(off) < 0.5f ? off : off * k;
                v = 0;
            } else if (inertia) {
                // Decay by elapsed time: at 0.135, a speed of 1000 falls to about 819 after 0.1 s.
                // Below 1 it stops, since the power alone would never reach zero.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            pos += CalculateOffset(pos - c->anchoredPosition());
        SetContentAnchored(pos);
    }
    Vec2 now = c->anchoredPosition();
    if (dragging_ && inertia && dt > 0 && hasPrev_) {
        Vec2 v = (now - prevContentPos_) / dt;
        // Blends towards the latest speed so one uneven frame does not decide the flick. A 0.02 s
        // frame counts for 20%, one of 0.1 s or longer replaces the old value.
        velocity_ = Lerp(velocity_, v, std::min(1.0f, dt * 10));
    }
    if (!hasPrev_ || now != prevContentPos_) {
        UpdateScrollbars();
        if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    } else {
        // The bars are refreshed even without movement, since the content or view may have been
        // resized.
        UpdateScrollbars();
    }
    // Stores the position read before the listeners ran, so a move made by a listener is reported
    // on the next pass.
    prevContentPos_ = now;
    hasPrev_ = true;
}

}  // namespace engine::ui
