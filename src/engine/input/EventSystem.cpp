/*
 * Turns queued pointer, keyboard and text input into handler calls on game objects. The Inject
 * methods only append to a queue; a callback registered for the frame's Pointer phase clears the
 * per-frame key set, then dispatches the queue in order. Hover, press, drag and click share one
 * pointer record, which is also what handlers receive. Press, release and scroll first run a move
 * when the position changed, so they work on a current raycast. Keys and text go to the selected
 * object instead of the one under the pointer.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>

#include "engine/core/App.h"

namespace engine::input {

EventSystem& EventSystem::Current() {
    return App::Current().State<EventSystem>();
}

EventSystem* EventSystem::TryCurrent() {
    App* app = App::TryCurrent();
    return app ? app->FindState<EventSystem>() : nullptr;
}

// The registered callback captures `this`, so the destructor has to remove it from the
// application.
EventSystem::EventSystem() {
    phaseSystem_ = App::Current().AddSystem(FramePhase::Pointer, [this] {
        BeginFrame();
        ProcessPending();
    });
}

EventSystem::~EventSystem() {
    if (App* app = App::TryCurrent()) app->RemoveSystem(phaseSystem_);
}

void EventSystem::InjectPointerMove(Vec2 position) {
    queue_.push_back({Kind::Move, position});
}
void EventSystem::InjectPointerDown(Vec2 position, PointerButton button) {
    Pending p{Kind::Down, position};
    p.button = button;
    queue_.push_back(p);
}
void EventSystem::InjectPointerUp(Vec2 position, PointerButton button) {
    Pending p{Kind::Up, position};
    p.button = button;
    queue_.push_back(p);
}
void EventSystem::InjectScroll(Vec2 position, Vec2 delta) {
    queue_.push_back({Kind::Scroll, position, delta});
}
void EventSystem::InjectPointerLeave() {
    queue_.push_back({Kind::Leave});
}
void EventSystem::InjectKey(Key key, bool down) {
    Pending p{down ? Kind::KeyDown : Kind::KeyUp};
    p.key = key;
    queue_.push_back(p);
}
void EventSystem::InjectText(const std::string& utf8) {
    Pending p{Kind::Text};
    p.text = utf8;
    queue_.push_back(p);
}
void EventSystem::InjectComposition(const std::string& utf8, int cursor) {
    Pending p{Kind::Composition};
    p.text = utf8;
    p.cursor = cursor;
    queue_.push_back(p);
}

// Has to run before the queue is drained, or it would wipe the presses just recorded. Held keys
// stay until their KeyUp.
void EventSystem::BeginFrame() {
    keysDown_.clear();
}

void EventSystem::ProcessPending() {
    if (dispatching_) return;  // a handler that injects gets its input dispatched after it
    dispatching_ = true;
    while (!queue_.empty()) {
        // Taken off the queue before dispatch, so a handler may inject more; the loop reaches
        // those events in this same drain.
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        Dispatch(p);
    }
    dispatching_ = false;
}

void EventSystem::Dispatch(const Pending& p) {
    switch (p.kind) {
        case Kind::Move:
            if (pointerEnabled) DoMove(p.position);
            break;
        case Kind::Down:
            if (pointerEnabled) DoDown(p.position, p.button);
            break;
        case Kind::Up:
            // Only the left button starts a press in DoDown, so releases of the others have
            // nothing to end.
            if (pointerEnabled && p.button == PointerButton::Left) DoUp(p.position);
            break;
        case Kind::Scroll:
            if (pointerEnabled) DoScroll(p.position, p.delta);
            break;
        case Kind::Leave:
            // Runs even with `pointerEnabled` off, so hovered objects still get their exit.
            DoLeave();
            break;
        case Kind::KeyDown: {
            // A repeated KeyDown changes neither set if the key is already in both, but OnKey is
            // still called for each one.
            keysDown_.insert(static_cast<int>(p.key));
            keysHeld_.insert(static_cast<int>(p.key));
            Execute<ITextInputHandler>(selected_.Get(),
                                       [&](ITextInputHandler& h) { h.OnKey(p.key); });
            break;
        }
        case Kind::KeyUp:
            keysHeld_.erase(static_cast<int>(p.key));
            break;
        case Kind::Text:
            Execute<ITextInputHandler>(selected_.Get(),
                                       [&](ITextInputHandler& h) { h.OnTextInput(p.text); });
            break;
        case Kind::Composition:
            Execute<ITextInputHandler>(
                selected_.Get(), [&](ITextInputHandler& h) { h.OnComposition(p.text, p.cursor); });
            break;
    }
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPosition) const {
    if (!raycaster_) return {};
    std::vector<RaycastResult> hits = raycaster_->RaycastAll(screenPosition);
    // The raycaster's last hit comes first from here on, and Raycast picks that one as the target.
    std::reverse(hits.begin(), hits.end());
    // One entry per object (an object with two graphics is one element).
    std::vector<RaycastResult> out;
    // Keeps the first entry per object after the reversal: hits A, B, A give A, B.
    for (auto& h : hits) {
        bool seen = false;
        for (auto& o : out) seen = seen || o.gameObject == h.gameObject;
        if (!seen) out.push_back(h);
    }
    return out;
}

// With no hit the result holds an empty handle, so isValid() is false.
RaycastResult EventSystem::Raycast(Vec2 screenPosition) const {
    auto all = RaycastAll(screenPosition);
    return all.empty() ? RaycastResult{} : all.front();
}

void EventSystem::DoMove(Vec2 position) {
    // The first move has no earlier position to measure from, so its delta is zero.
    pointer_.delta = hasPointer_ ? position - pointer_.position : Vec2{};
    pointer_.position = position;
    hasPointer_ = true;
    pointer_.pointerCurrentRaycast = Raycast(position);
    // Hover is settled before any drag call, so drag handlers see the new raycast and enter
    // target.
    UpdateHover(pointer_.pointerCurrentRaycast.gameObject.Get());
    if (pressed_) ProcessDrag();
}

namespace {

bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* o) {
    for (; o; o = o->parentObject())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

// Sends exit and enter only to objects whose hover state changes. Going from button A to button B
// in the same panel, A gets exit and B gets enter, while the panel and its parents get neither;
// `hovered` goes from [A, panel] to [B, panel].
void EventSystem::UpdateHover(GameObject* newTarget) {
    GameObject* old = pointer_.pointerEnter.Get();
    if (!newTarget || !old) {
        // Leave everything that had enter (innermost first).
        auto hovered = pointer_.hovered;
        // Cleared before the calls, so exit handlers already see nothing hovered; the loop walks
        // the copy.
        pointer_.hovered.clear();
        pointer_.pointerEnter.Reset();
        for (auto& h : hovered)
            Execute<IPointerExitHandler>(
                h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(pointer_); });
        old = nullptr;
        // With a new target but no old one, the code goes on with no common ancestor, and the
        // whole parent chain is entered.
        if (!newTarget) return;
    }
    if (old == newTarget) return;
    // The nearest object above both stays entered.
    GameObject* common = nullptr;
    for (GameObject* o = old; o; o = o->parentObject())
        if (IsSelfOrAncestor(o, newTarget)) {
            common = o;
            break;
        }
    for (GameObject* o = old; o && o != common; o = o->parentObject()) {
        Handle<GameObject> h(o);
        auto& list = pointer_.hovered;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
        Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& x) { x.OnPointerExit(pointer_); });
    }
    pointer_.pointerEnter = newTarget;
    std::vector<GameObject*> entering;
    for (GameObject* o = newTarget; o && o != common; o = o->parentObject()) entering.push_back(o);
    // `entering` is innermost first, so inserting its outermost object at the front first keeps
    // `hovered` in that order: [B, list] added to [panel] gives [B, list, panel].
    for (auto it = entering.rbegin(); it != entering.rend(); ++it)
        pointer_.hovered.insert(pointer_.hovered.begin(), Handle<GameObject>(*it));
    // Handles, because an enter handler may destroy an object that is still waiting for its call.
    std::vector<Handle<GameObject>> handles(entering.begin(), entering.end());
    for (auto& h : handles)
        Execute<IPointerEnterHandler>(h.Get(),
                                      [&](IPointerEnterHandler& x) { x.OnPointerEnter(pointer_); });
}

void EventSystem::DoDown(Vec2 position, PointerButton button) {
    // Other buttons get this far too: they update position and hover but start no press.
    if (!hasPointer_ || position != pointer_.position) DoMove(position);
    if (button != PointerButton::Left || pressed_) return;  // one press at a time, left button
    App& app = App::Current();
    GameObject* target = pointer_.pointerCurrentRaycast.gameObject.Get();

    pointer_.button = button;
    pointer_.pressPosition = position;
    pointer_.delta = {};
    pointer_.eligibleForClick = true;
    pointer_.dragging = false;
    // Reset before the potential-drag call below, where a handler may switch the threshold off for
    // this press.
    pointer_.useDragThreshold = true;
    pointer_.used = false;
    pointer_.pointerPressRaycast = pointer_.pointerCurrentRaycast;
    pressed_ = true;

    // Pressing somewhere else drops the keyboard focus.
    GameObject* selectable = GetEventHandler<ISelectHandler>(target);
    // This only drops the old selection; the newly pressed object isn't selected here. Pressing
    // the selected object again keeps it.
    if (selectable != selected_.Get()) SetSelectedGameObject(nullptr);

    GameObject* press = ExecuteHierarchy<IPointerDownHandler>(
        target, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer_); });
    // An object that handles clicks but not down still becomes the press target and can be
    // clicked.
    if (!press) press = GetEventHandler<IPointerClickHandler>(target);

    double now = app.clock().time();
    // Each press is compared with the one before it, not with the first. Presses on one object at
    // 1.0, 1.2 and 1.4 s count 1, 2, 3; another at 1.8 s starts again at 1.
    if (press && lastPress_.Get() == press && now - lastClickTime_ < 0.3)
        ++pointer_.clickCount;
    else
        pointer_.clickCount = 1;
    pointer_.clickTime = now;
    lastPress_ = press;
    lastClickTime_ = now;

    pointer_.pointerPress = press;
    pointer_.rawPointerPress = target;
    // Looked up separately from the press target, so a button can take the press while a parent
    // takes the drag.
    pointer_.pointerDrag = GetEventHandler<IDragHandler>(target);
    Execute<IInitializePotentialDragHandler>(
        pointer_.pointerDrag.Get(),
        [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(pointer_); });
}

void EventSystem::ProcessDrag() {
    GameObject* drag = pointer_.pointerDrag.Get();
    if (!drag) return;
    if (!pointer_.dragging) {
        // Straight distance from the press point, not path length: with a threshold of 10, being 9
        // away is still a press and 10 starts the drag.
        float d = Vec2::Distance(pointer_.pressPosition, pointer_.position);
        if (pointer_.useDragThreshold && d < dragThreshold) return;
        pointer_.eligibleForClick = false;  // a press that became a drag never clicks
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
        pointer_.dragging = true;
        GameObject* press = pointer_.pointerPress.Get();
        // The pressed object gets its up now and is forgotten, so DoUp won't send a second one. An
        // object that is both press and drag target waits for the real release.
        if (press && press != drag) {
            Execute<IPointerUpHandler>(press,
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
            pointer_.pointerPress.Reset();
            pointer_.rawPointerPress.Reset();
        }
    }
    // Read again because the handlers above may have destroyed or replaced the drag target.
    drag = pointer_.pointerDrag.Get();
    if (drag && pointer_.dragging)
        Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(pointer_); });
}

void EventSystem::DoUp(Vec2 position) {
    if (!pressed_) return;
    // This last move may itself cross the drag threshold, which turns the release into a drop
    // instead of a click.
    if (position != pointer_.position) DoMove(position);
    GameObject* press = pointer_.pointerPress.Get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });

    GameObject* current = pointer_.pointerCurrentRaycast.gameObject.Get();
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(current);
    // Read again after the up handler. A click needs the handler under the pointer now to be the
    // pressed object, so releasing elsewhere doesn't click.
    press = pointer_.pointerPress.Get();
    if (press && press == clickHandler && pointer_.eligibleForClick)
        Execute<IPointerClickHandler>(press,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
    if (pointer_.dragging) {
        // Drop comes before end drag, and the press state is reset only afterwards, so both
        // handlers can still read `pointerDrag`.
        ExecuteHierarchy<IDropHandler>(current, [&](IDropHandler& h) { h.OnDrop(pointer_); });
        Execute<IEndDragHandler>(pointer_.pointerDrag.Get(),
                                 [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    }
    pressed_ = false;
    pointer_.eligibleForClick = false;
    pointer_.dragging = false;
    pointer_.pointerPress.Reset();
    pointer_.rawPointerPress.Reset();
    pointer_.pointerDrag.Reset();
}

void EventSystem::DoScroll(Vec2 position, Vec2 delta) {
    if (!hasPointer_ || position != pointer_.position) DoMove(position);
    pointer_.scrollDelta = delta;
    ExecuteHierarchy<IScrollHandler>(pointer_.pointerCurrentRaycast.gameObject.Get(),
                                     [&](IScrollHandler& h) { h.OnScroll(pointer_); });
    // The scroll amount is non-zero only during the handler call.
    pointer_.scrollDelta = {};
}

// Press and drag state are left alone, so a drag continues with the next move.
void EventSystem::DoLeave() {
    UpdateHover(nullptr);
    pointer_.pointerCurrentRaycast = {};
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // `selecting_` makes a selection change requested from inside OnSelect or OnDeselect a no-op,
    // which prevents recursion.
    if (selecting_ || selected_.Get() == object) return;
    selecting_ = true;
    GameObject* old = selected_.Get();
    // Set before the calls, so OnDeselect already sees the new selection. Both handlers share one
    // event, so `used` carries over from the first to the second.
    selected_ = object;
    BaseEventData e;
    Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    Execute<ISelectHandler>(object, [&](ISelectHandler& h) { h.OnSelect(e); });
    selecting_ = false;
}

// True only while the selected object is active and has an enabled component that takes text.
bool EventSystem::wantsTextInput() const {
    GameObject* o = selected_.Get();
    if (!o || !o->activeInHierarchy()) return false;
    for (auto& c : o->components())
        if (c->isActiveAndEnabled() && dynamic_cast<ITextInputHandler*>(c.get())) return true;
    return false;
}

// Gives a default Rect when there is no raycaster or no selection.
Rect EventSystem::textInputRect() const {
    return raycaster_ && selected_ ? raycaster_->ScreenRect(selected_.Get()) : Rect{};
}

}  // namespace engine::input
