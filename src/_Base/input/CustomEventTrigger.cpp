/*
 * Receives the engine's pointer events, records press and release times, and passes the events on
 * to callback chains. The drag classes add movement to that forwarding: a drag start stores the
 * grab offset and later drags place the widget from it. Long presses are polled in Update from the
 * stored press state, while multi-taps listen to the already filtered click chain. Both gestures
 * latch after firing and stay silent until ResetFinish. Times are in scaled game time, so a paused
 * clock also pauses the gestures.
 */
#include "_Base/input/CustomEventTrigger.h"

#include "engine/core/App.h"

namespace BaseFramework {

namespace {

// Times are sums of frame lengths; a press "exactly" at a limit must not fall on the wrong side
// of it by a rounding error.
constexpr double kTimeSlack = 1e-6;

// Long press: fires once when the press has lasted `trigger` seconds.
bool LongPressDue(bool& finished, bool pressed, double downAt, float trigger, double now) {
    // The latch makes a held press fire once, although Update asks again on later frames.
    if (finished || !pressed) return false;
    if (now - downAt + kTimeSlack < trigger) {
        // A finger held still sends no events: a window at rest must wake when the press is due.
        engine::App& app = engine::App::Current();
        // The time left is in game seconds, so it is divided by the time scale: 1 second left at
        // half speed asks for a frame in 2. At scale 0 the press cannot come due, and the division
        // would be by zero.
        if (const float scale = app.clock().timeScale(); scale > 0)
            app.RequestFrameIn((trigger - (now - downAt)) / scale);
        return false;
    }
    // Set before the caller runs its callbacks, so a callback that calls ResetFinish really
    // re-arms the gesture.
    finished = true;
    return true;
}

// Multi-tap: records the tap, forgets taps older than `maxDelta`, fires once at `need` taps.
bool CountTap(std::deque<double>& taps, bool& finished, int32_t need, int32_t maxDelta,
              double now) {
    if (finished) return false;
    // The new tap is added before old ones are dropped, so the window always ends at the current
    // tap. With 3 taps needed in 2 seconds, taps at 0, 1.5 and 2.5 leave two after the first
    // expires; one more at 3.2 fires.
    taps.push_back(now);
    while (!taps.empty() && now - taps.front() > maxDelta + kTimeSlack) taps.pop_front();
    // The size is compared as a signed number, so a needed count of zero or less is met by the
    // first tap instead of wrapping to a huge value.
    if (static_cast<int64_t>(taps.size()) < need) return false;
    finished = true;
    return true;
}

}  // namespace

void CustomEventTrigger::Awake() {
    _rectTransform = GetComponent<engine::ui::RectTransform>();
}

engine::ui::RectTransform* CustomEventTrigger::rectTransform() {
    if (!_rectTransform) _rectTransform = GetComponent<engine::ui::RectTransform>();
    return _rectTransform.Get();
}

double CustomEventTrigger::Now() {
    // Without a current application the time reads 0 instead of failing.
    engine::App* app = engine::App::TryCurrent();
    return app ? app->clock().time() : 0.0;
}

void CustomEventTrigger::OnBeginDrag(PointerEventData& e) {
    onBeginDrag.Invoke(e, LogName());
}
void CustomEventTrigger::OnCancel(BaseEventData& e) {
    onCancel.Invoke(e, LogName());
}
void CustomEventTrigger::OnDeselect(BaseEventData& e) {
    onDeselect.Invoke(e, LogName());
}
void CustomEventTrigger::OnDrag(PointerEventData& e) {
    onDrag.Invoke(e, LogName());
}
void CustomEventTrigger::OnDrop(PointerEventData& e) {
    onDrop.Invoke(e, LogName());
}
void CustomEventTrigger::OnEndDrag(PointerEventData& e) {
    onEndDrag.Invoke(e, LogName());
}
void CustomEventTrigger::OnInitializePotentialDrag(PointerEventData& e) {
    onInitializePotentialDrag.Invoke(e, LogName());
}
void CustomEventTrigger::OnMove(AxisEventData& e) {
    onMove.Invoke(e, LogName());
}
void CustomEventTrigger::OnPointerClick(PointerEventData& e) {
    // Uses the times stored by OnPointerDown and OnPointerUp, so the release must be dispatched
    // before the click. A press of 0.2 seconds passes and one of 0.3 is dropped; dropped clicks do
    // not reach the multi-tap counters either, as those listen to this chain.
    if (pointUpTime - pointDownTime > POINT_CLICK_TIME + kTimeSlack) return;
    onPointerClick.Invoke(e, LogName());
}
void CustomEventTrigger::OnPointerDown(PointerEventData& e) {
    // Time and flag are updated before the chain runs, so callbacks already see the new press.
    pointDownTime = Now();
    isPress = true;
    onPointerDown.Invoke(e, LogName());
}
void CustomEventTrigger::OnPointerEnter(PointerEventData& e) {
    onPointerEnter.Invoke(e, LogName());
}
void CustomEventTrigger::OnPointerExit(PointerEventData& e) {
    onPointerExit.Invoke(e, LogName());
}
void CustomEventTrigger::OnPointerUp(PointerEventData& e) {
    pointUpTime = Now();
    isPress = false;
    onPointerUp.Invoke(e, LogName());
}
void CustomEventTrigger::OnScroll(PointerEventData& e) {
    onScroll.Invoke(e, LogName());
}
void CustomEventTrigger::OnSelect(BaseEventData& e) {
    onSelect.Invoke(e, LogName());
}
void CustomEventTrigger::OnSubmit(BaseEventData& e) {
    onSubmit.Invoke(e, LogName());
}
void CustomEventTrigger::OnUpdateSelected(BaseEventData& e) {
    onUpdateSelected.Invoke(e, LogName());
}

// --- DragMoveEventTrigger ---

void DragMoveEventTrigger::Start() {
    CustomEventTrigger::Start();
    // Until this runs, originPos holds its default value, and returning to the origin would go
    // there.
    originPos = transform().position();
}

void DragMoveEventTrigger::RefreshOriginPos() {
    originPos = transform().position();
}

void DragMoveEventTrigger::Return2OriginPos() {
    transform().SetPosition(originPos);
}

engine::TweenRef DragMoveEventTrigger::Return2OriginPos(float duration) {
    return engine::DoMove(gameObject(), originPos, duration);
}

bool DragMoveEventTrigger::Project(const PointerEventData& e, engine::Vec3& world) {
    // The output point is meaningful only when this returns true; the drag handlers test the
    // result before using it.
    return ScreenPointToWorldPointInRectangle(rectTransform(), e.position, world);
}

void DragMoveEventTrigger::OnBeginDrag(PointerEventData& e) {
    CustomEventTrigger::OnBeginDrag(e);
    engine::Vec3 grab;
    // The offset is taken even while moving is switched off, so switching it on mid-drag does not
    // make the widget jump to the pointer. A point off the plane keeps the previous offset.
    if (Project(e, grab)) offset = grab - transform().position();
}

void DragMoveEventTrigger::OnDrag(PointerEventData& e) {
    CustomEventTrigger::OnDrag(e);
    engine::Vec3 at;
    // Subtracting the grab offset keeps the widget from centring on the pointer: a widget at x 10
    // grabbed at 12 has offset 2, and a pointer at 15 puts it at 13. The callbacks have already
    // run, so one that switches enableDragMove affects this same event.
    if (enableDragMove && Project(e, at)) transform().SetPosition(at - offset);
}

// --- LimitDragMoveEventTrigger ---

void LimitDragMoveEventTrigger::OnDrag(PointerEventData& e) {
    // Forwarded once, without the plain drag-to-move of the base.
    CustomEventTrigger::OnDrag(e);
    engine::Vec3 at;
    if (!enableDragMove || !Project(e, at)) return;
    engine::Vec3 aim = at - offset;
    const engine::Vec3 cur = transform().position();
    // Freezing works on world axes even when the barriers are local, and comes first so that the
    // barriers judge the step that is really intended.
    if (freezeX) aim.x = cur.x;
    if (freezeY) aim.y = cur.y;
    aim = isLocalBarrier ? CheckLocalBarrier(aim) : CheckWorldBarrier(aim);
    transform().SetPosition(aim);
}

engine::Vec3 LimitDragMoveEventTrigger::ApplyBarriers(engine::Vec3 cur, engine::Vec3 aim) const {
    // A blocked axis keeps its current value rather than stopping at the barrier: with a barrier
    // at 5, a step from 3 to 7 stays at 3, while the other axis may still move. A held axis no
    // longer steps, so the order of the barriers does not matter.
    for (float b : barrierX)
        if ((cur.x <= b && aim.x > b) || (cur.x >= b && aim.x < b)) aim.x = cur.x;
    for (float b : barrierY)
        if ((cur.y <= b && aim.y > b) || (cur.y >= b && aim.y < b)) aim.y = cur.y;
    return aim;
}

engine::Vec3 LimitDragMoveEventTrigger::CheckWorldBarrier(engine::Vec3 aim) const {
    return ApplyBarriers(transform().position(), aim);
}

engine::Vec3 LimitDragMoveEventTrigger::CheckLocalBarrier(engine::Vec3 aim) const {
    engine::Transform* parent = transform().parent();
    if (!parent) return CheckWorldBarrier(aim);
    // Both ends of the step must be in the parent's space to compare with the barriers; the result
    // goes back to world space because the caller sets a world position.
    engine::Vec3 local = parent->InverseTransformPoint(aim);
    local = ApplyBarriers(transform().localPosition(), local);
    return parent->TransformPoint(local);
}

// --- LongPressEventTrigger ---

void LongPressEventTrigger::Update() {
    if (LongPressDue(_isPressFinish, isPress, pointDownTime, pressTriggerTime, Now()))
        onLongPress.Invoke("LongPressEventTrigger");
}

void LongPressEventTrigger::ResetFinish() {
    _isPressFinish = false;
    // Restarting the press time makes a finger still down wait the full trigger time again.
    // OnPointerClick measures from the same value.
    pointDownTime = Now();
}

// --- MultClickEventTrigger ---

void MultClickEventTrigger::Start() {
    CustomEventTrigger::Start();
    // Tap counting is an ordinary listener on the widget's own click chain, so RemoveAllListeners
    // on that chain stops it, and an exception from an earlier listener skips it for that click.
    onPointerClick.AddListener(this, &MultClickEventTrigger::OnTap);
}

void MultClickEventTrigger::OnTap(const PointerEventData&) {
    if (CountTap(_clickTimeQueue, _isClickFinish, _needClickCount, _maxClickDeltaTime, Now()))
        onMultClick.Invoke("MultClickEventTrigger");
}

void MultClickEventTrigger::ResetFinish() {
    _isClickFinish = false;
    // Without this the taps that just fired would still count, and a single further tap inside the
    // window could fire again.
    _clickTimeQueue.clear();
}

// --- LongPressClickEventTrigger ---

void LongPressClickEventTrigger::Start() {
    CustomEventTrigger::Start();
    onPointerClick.AddListener(this, &LongPressClickEventTrigger::OnTap);
}

void LongPressClickEventTrigger::Update() {
    // With the default 2 second trigger, a press that fires here is past the click limit, so its
    // release adds no tap unless ResetFinish restarted the press time meanwhile.
    if (LongPressDue(_isPressFinish, isPress, pointDownTime, pressTriggerTime, Now()))
        onLongPress.Invoke("LongPressClickEventTrigger");
}

void LongPressClickEventTrigger::OnTap(const PointerEventData&) {
    if (CountTap(_clickTimeQueue, _isClickFinish, _needClickCount, _maxClickDeltaTime, Now()))
        onMultClick.Invoke("LongPressClickEventTrigger");
}

void LongPressClickEventTrigger::ResetFinish() {
    // Both gestures are re-armed together: a reset after a long press also discards taps collected
    // so far.
    _isClickFinish = false;
    _clickTimeQueue.clear();
    _isPressFinish = false;
    pointDownTime = Now();
}

}  // namespace BaseFramework
