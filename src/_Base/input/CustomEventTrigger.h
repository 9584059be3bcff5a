#pragma once

// Gesture components that sit on an interactive widget and turn the engine's pointer events into
// callback chains that code outside the widget subscribes to.

#include <deque>
#include <vector>

#include "_Base/input/CallbackChain.h"
#include "_Base/input/EventData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/input/EventData.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

/// Forwards every pointer, drag, selection and navigation event to its chain, and filters clicks
/// to short taps: a release more than POINT_CLICK_TIME after the press yields no click.
/// Callbacks receive the event's data read-only; they run on the main thread, in the event
/// system's dispatch.
class CustomEventTrigger : public engine::Component,
                           public engine::input::IBeginDragHandler,
                           public engine::input::ICancelHandler,
                           public engine::input::IDeselectHandler,
                           public engine::input::IDragHandler,
                           public engine::input::IDropHandler,
                           public engine::input::IEndDragHandler,
                           public engine::input::IInitializePotentialDragHandler,
                           public engine::input::IMoveHandler,
                           public engine::input::IPointerClickHandler,
                           public engine::input::IPointerDownHandler,
                           public engine::input::IPointerEnterHandler,
                           public engine::input::IPointerExitHandler,
                           public engine::input::IPointerUpHandler,
                           public engine::input::IScrollHandler,
                           public engine::input::ISelectHandler,
                           public engine::input::ISubmitHandler,
                           public engine::input::IUpdateSelectedHandler {
  public:
    /// The longest press, in seconds of game time, that still counts as a click.
    static constexpr double POINT_CLICK_TIME = 0.2;

    CallbackChain<PointerEventData> onBeginDrag;
    CallbackChain<BaseEventData> onCancel;
    CallbackChain<BaseEventData> onDeselect;
    CallbackChain<PointerEventData> onDrag;
    CallbackChain<PointerEventData> onDrop;
    CallbackChain<PointerEventData> onEndDrag;
    CallbackChain<PointerEventData> onInitializePotentialDrag;
    CallbackChain<AxisEventData> onMove;
    CallbackChain<PointerEventData> onPointerClick;
    CallbackChain<PointerEventData> onPointerDown;
    CallbackChain<PointerEventData> onPointerEnter;
    CallbackChain<PointerEventData> onPointerExit;
    CallbackChain<PointerEventData> onPointerUp;
    CallbackChain<PointerEventData> onScroll;
    CallbackChain<BaseEventData> onSelect;
    CallbackChain<BaseEventData> onSubmit;
    CallbackChain<BaseEventData> onUpdateSelected;

    /// Game time (scaled clock) of the last press and release. Kept in double precision: a press
    /// of exactly POINT_CLICK_TIME must still click after the clock has summed many frames.
    double pointDownTime = 0;
    double pointUpTime = 0;
    /// A pointer is down on the widget.
    bool isPress = false;
    /// The widget's layout rectangle, found at creation.
    engine::Handle<engine::ui::RectTransform> _rectTransform;

    /// The layout rectangle, looked up again when it was missing.
    engine::ui::RectTransform* rectTransform();

    std::string TypeName() const override { return "CustomEventTrigger"; }

    // The engine's event-system callbacks.
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnCancel(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnDrop(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnUpdateSelected(BaseEventData& eventData) override;

  protected:
    void Awake() override;
    void Start() override {}

    /// Game time now, seconds.
    static double Now();
    std::string_view LogName() const { return "CustomEventTrigger"; }
};

/// Drags the widget with the pointer: the grab point stays under the pointer.
class DragMoveEventTrigger : public CustomEventTrigger {
  public:
    bool enableDragMove = true;
    /// World position captured at start and by RefreshOriginPos.
    engine::Vec3 originPos;
    /// World vector from the widget's position to the grab point.
    engine::Vec3 offset;

    std::string TypeName() const override { return "DragMoveEventTrigger"; }

    engine::Vec3 GetOriginPos() const { return originPos; }
    void RefreshOriginPos();
    /// Jumps back to the origin.
    void Return2OriginPos();
    /// Moves back to the origin over `duration` seconds.
    engine::TweenRef Return2OriginPos(float duration);

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

  protected:
    void Start() override;
    /// The pointer's point on the widget's plane, in world space; false when it has none.
    bool Project(const PointerEventData& eventData, engine::Vec3& world);
};

/// Drag-to-move with frozen axes and barriers the widget cannot be dragged across.
class LimitDragMoveEventTrigger : public DragMoveEventTrigger {
  public:
    bool freezeX = false;
    bool freezeY = false;
    std::vector<float> barrierX;
    std::vector<float> barrierY;
    /// Barriers are in the parent's local coordinates (else in world coordinates).
    bool isLocalBarrier = true;

    std::string TypeName() const override { return "LimitDragMoveEventTrigger"; }

    void OnDrag(PointerEventData& eventData) override;

    /// `aim` with each axis whose step from the current world position would cross a barrier
    /// held at the current coordinate.
    engine::Vec3 CheckWorldBarrier(engine::Vec3 aim) const;
    /// The same in the parent's local space (world space when there is no parent).
    engine::Vec3 CheckLocalBarrier(engine::Vec3 aim) const;

  private:
    engine::Vec3 ApplyBarriers(engine::Vec3 cur, engine::Vec3 aim) const;
};

/// Calls onLongPress once when a press has lasted pressTriggerTime seconds; re-armed by
/// ResetFinish.
class LongPressEventTrigger : public CustomEventTrigger {
  public:
    float pressTriggerTime = 2;
    CallbackChain<void> onLongPress;
    bool _isPressFinish = false;

    std::string TypeName() const override { return "LongPressEventTrigger"; }

    void AddLongPress(CallbackChain<void>::Handler h) { onLongPress.AddListener(std::move(h)); }
    void RemoveLongPress(const CallbackChain<void>::Handler& h) { onLongPress.RemoveListener(h); }
    void ResetFinish();

  protected:
    void Update() override;
};

/// Calls onMultClick once when _needClickCount short taps fall within _maxClickDeltaTime
/// seconds; re-armed by ResetFinish.
class MultClickEventTrigger : public CustomEventTrigger {
  public:
    int32_t _needClickCount = 3;
    int32_t _maxClickDeltaTime = 2;
    CallbackChain<void> onMultClick;
    std::deque<double> _clickTimeQueue;
    bool _isClickFinish = false;

    std::string TypeName() const override { return "MultClickEventTrigger"; }

    void AddMultClick(CallbackChain<void>::Handler h) { onMultClick.AddListener(std::move(h)); }
    void RemoveMultClick(const CallbackChain<void>::Handler& h) { onMultClick.RemoveListener(h); }
    void ResetFinish();

  protected:
    void Start() override;

  private:
    void OnTap(const PointerEventData& eventData);
};

/// Long press and multi-tap on one widget.
class LongPressClickEventTrigger : public CustomEventTrigger {
  public:
    float pressTriggerTime = 2;
    int32_t _needClickCount = 3;
    int32_t _maxClickDeltaTime = 2;
    CallbackChain<void> onLongPress;
    CallbackChain<void> onMultClick;
    bool _isPressFinish = false;
    std::deque<double> _clickTimeQueue;
    bool _isClickFinish = false;

    std::string TypeName() const override { return "LongPressClickEventTrigger"; }

    void AddLongPress(CallbackChain<void>::Handler h) { onLongPress.AddListener(std::move(h)); }
    void RemoveLongPress(const CallbackChain<void>::Handler& h) { onLongPress.RemoveListener(h); }
    void AddMultClick(CallbackChain<void>::Handler h) { onMultClick.AddListener(std::move(h)); }
    void RemoveMultClick(const CallbackChain<void>::Handler& h) { onMultClick.RemoveListener(h); }
    void ResetFinish();

  protected:
    void Start() override;
    void Update() override;

  private:
    void OnTap(const PointerEventData& eventData);
};

}  // namespace BaseFramework
