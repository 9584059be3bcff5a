#pragma once

#include "engine/core/Handle.h"
#include "engine/input/EventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"

namespace engine::ui {

/// A scroll bar: a handle sliding along its track (the handle's parent rectangle). `value` is
/// the position (0..1 in `direction`), `size` the handle's share of the track.
class Scrollbar : public Selectable,
                  public input::IBeginDragHandler,
                  public input::IDragHandler,
                  public input::IInitializePotentialDragHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Direction direction = Direction::BottomToTop;
    Handle<RectTransform> handleRect;
    EventChain<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);
    /// Steps the value snaps to (0 or 1: continuous).
    int numberOfSteps = 0;

    void OnPointerDown(input::PointerEventData& e) override;
    void OnInitializePotentialDrag(input::PointerEventData& e) override;
    void OnBeginDrag(input::PointerEventData& e) override;
    void OnDrag(input::PointerEventData& e) override;

  protected:
    void OnEnable() override;

  private:
    bool vertical() const {
        return direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }
    void Set(float v, bool notify);
    void UpdateVisuals();
    /// The value that puts the handle's centre at a screen point (minus the grab offset).
    void MoveTo(Vec2 screenPoint);

    float value_ = 0;
    float size_ = 0.2f;
    Vec2 grabOffset_;
};

/// A scroll view: drags, wheel scrolls and scroll bars move `content` inside `viewport` (its own
/// rectangle when not set), clamped or with an elastic edge, with inertia after a flick. Content
/// positions are read from the content's rectangle, so layout groups and list views inside it
/// work as usual. Normalised positions: 0 = left/bottom, 1 = right/top.
class ScrollRect : public Component,
                   public ILateLayout,
                   public input::IInitializePotentialDragHandler,
                   public input::IBeginDragHandler,
                   public input::IDragHandler,
                   public input::IEndDragHandler,
                   public input::IScrollHandler {
  public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    /// Share of the speed left after one second.
    float decelerationRate = 0.135f;
    /// Design units per wheel step.
    float scrollSensitivity = 40;
    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    EventChain<Vec2> onValueChanged;

    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    Vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }

    /// The viewport's rectangle (local to it) and the content's bounds in the same space.
    Rect ViewBounds() const;
    Rect ContentBounds() const;

    void OnInitializePotentialDrag(input::PointerEventData& e) override;
    void OnBeginDrag(input::PointerEventData& e) override;
    void OnDrag(input::PointerEventData& e) override;
    void OnEndDrag(input::PointerEventData& e) override;
    void OnScroll(input::PointerEventData& e) override;

    void LateLayout() override;
    int layoutPriority() const override { return 300; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    RectTransform* View() const;
    /// How far the content must move (view space) to be back inside the view, per axis.
    Vec2 CalculateOffset(Vec2 delta) const;
    /// Moves the content by a view-space delta.
    void MoveContent(Vec2 delta);
    void SetContentAnchored(Vec2 pos);
    void UpdateScrollbars();
    void OnScrollbar(bool verticalBar, float value);

    bool dragging_ = false;
    Vec2 pointerStart_;
    Vec2 contentStart_;
    Vec2 velocity_;
    Vec2 prevContentPos_;
    bool hasPrev_ = false;
    bool updatingBars_ = false;
    int hBarListener_ = 0, vBarListener_ = 0;
    Handle<Scrollbar> hBarHooked_, vBarHooked_;
};

}  // namespace engine::ui
