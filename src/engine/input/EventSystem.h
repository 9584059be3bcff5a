#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/input/EventData.h"

namespace engine::input {

/// What the pointer can hit. The event system knows nothing of widgets: the UI runtime installs
/// itself here when it is made and removes itself when it goes (the event system is made first
/// and outlives it). With none installed, nothing is under the pointer.
class IRaycaster {
  public:
    virtual ~IRaycaster() = default;
    /// Every object under `screenPosition` that takes hits, back to front (drawing order), with
    /// increasing depth.
    virtual std::vector<RaycastResult> RaycastAll(Vec2 screenPosition) = 0;
    /// Where `object` lies on screen (design units); empty when it is no UI element.
    virtual Rect ScreenRect(GameObject* object) = 0;
};

/// The pointer event system: one pointer (mouse or first touch), hit-tested against the UI
/// front-most first, events sent to the nearest handler up the hierarchy.
///
/// Input arrives through the Inject* calls — the platform's event pump and the automation call
/// the same ones, so synthetic and real input travel one road. Injected input is queued and
/// dispatched in the frame's pointer phase, in order; ProcessPending dispatches at once (tests).
/// Positions are screen points in design units: origin at the canvas's bottom-left, y up.
///
/// For one press on one widget: down; after the pointer has moved `dragThreshold` units from the
/// press point, begin-drag on the nearest drag handler and drag on every later move; on release
/// up, then click when no drag began and the pointer is still over the pressed object, then drop
/// on the object under the pointer and end-drag when a drag began. Enter and exit follow the
/// pointer on every move, also while something is dragged.
///
/// Application-scoped: reach it through EventSystem::Current().
class EventSystem {
  public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem& Current();
    /// Null when the application has not made one yet.
    static EventSystem* TryCurrent();

    /// Distance in design units the pointer must travel from the press before a drag begins.
    float dragThreshold = 10;
    /// When false, pointer input is dropped (keys and text still arrive).
    bool pointerEnabled = true;

    // Injection. Queued; dispatched in the next pointer phase (or by ProcessPending).
    void InjectPointerMove(Vec2 position);
    void InjectPointerDown(Vec2 position, PointerButton button = PointerButton::Left);
    void InjectPointerUp(Vec2 position, PointerButton button = PointerButton::Left);
    /// Wheel or two-finger scroll; `delta` in wheel steps (y > 0: away from the user).
    void InjectScroll(Vec2 position, Vec2 delta);
    /// The pointer left the window: exits are sent. A press goes on (the platform reports its
    /// release, wherever it happens).
    void InjectPointerLeave();
    void InjectKey(Key key, bool down = true);
    void InjectText(const std::string& utf8);
    void InjectComposition(const std::string& utf8, int cursor);

    /// Dispatches everything queued, in order.
    void ProcessPending();

    /// Installs what the pointer hits (null removes it); see IRaycaster.
    void SetRaycaster(IRaycaster* raycaster) { raycaster_ = raycaster; }
    IRaycaster* raycaster() const { return raycaster_; }

    /// Every UI object under a screen point that takes hits, front-most first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPosition) const;
    /// The front-most of them (invalid when there is none).
    RaycastResult Raycast(Vec2 screenPosition) const;

    // Keys, valid for the frame in which they are dispatched.
    bool GetKeyDown(Key key) const { return keysDown_.count(static_cast<int>(key)) > 0; }
    bool GetKey(Key key) const { return keysHeld_.count(static_cast<int>(key)) > 0; }
    /// Escape went down this frame (the device back key).
    bool backKeyDown() const { return GetKeyDown(Key::Escape); }

    // Selection (keyboard focus).
    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object);
    /// Whether the selected object takes text: the platform turns text input (and the IME) on
    /// while this is true, placing the IME's window at `textInputRect` (design units).
    bool wantsTextInput() const;
    Rect textInputRect() const;

    /// The pointer's data (position, press and drag state).
    const PointerEventData& pointer() const { return pointer_; }
    bool isPointerDown() const { return pressed_; }
    bool isDragging() const { return pressed_ && pointer_.dragging; }
    Vec2 pointerPosition() const { return pointer_.position; }
    /// Whether a pointer position was ever reported (hover is meaningful).
    bool hasPointer() const { return hasPointer_; }

    /// Called in the pointer phase, before the queue is dispatched (frame bookkeeping).
    void BeginFrame();

  private:
    enum class Kind { Move, Down, Up, Scroll, Leave, KeyDown, KeyUp, Text, Composition };
    struct Pending {
        Kind kind;
        Vec2 position;
        Vec2 delta;
        PointerButton button = PointerButton::Left;
        Key key = Key::Unknown;
        std::string text;
        int cursor = 0;
    };

    void Dispatch(const Pending& p);
    void DoMove(Vec2 position);
    void DoDown(Vec2 position, PointerButton button);
    void DoUp(Vec2 position);
    void DoScroll(Vec2 position, Vec2 delta);
    void DoLeave();
    void UpdateHover(GameObject* newTarget);
    void ProcessDrag();

    IRaycaster* raycaster_ = nullptr;
    std::deque<Pending> queue_;
    PointerEventData pointer_;
    bool pressed_ = false;
    bool hasPointer_ = false;
    Handle<GameObject> selected_;
    std::unordered_set<int> keysDown_;
    std::unordered_set<int> keysHeld_;
    int phaseSystem_ = 0;
    bool selecting_ = false;
    bool dispatching_ = false;
    Handle<GameObject> lastPress_;
    double lastClickTime_ = -1;
};

// Helpers that send one event to one object's handlers, or up its hierarchy.

/// Calls `fn` on every component of `target` that implements H (enabled, live ones). Returns
/// whether any did.
template <class H, class F>
bool Execute(GameObject* target, F&& fn);
/// The nearest object from `target` up that has a live H handler, or null.
template <class H>
GameObject* GetEventHandler(GameObject* target);
/// Sends the event to the nearest handler up the hierarchy; returns the object that took it.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* target, F&& fn);

// -- implementation of the templates --

template <class H, class F>
bool Execute(GameObject* target, F&& fn) {
    if (!target) return false;
    // Snapshot handles first: a handler may add or destroy components.
    std::vector<Handle<Component>> handlers;
    for (auto& c : target->components())
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
    bool any = false;
    for (auto& h : handlers) {
        Component* c = h.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}

template <class H>
GameObject* GetEventHandler(GameObject* target) {
    for (GameObject* o = target; o; o = o->parentObject())
        for (auto& c : o->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
    return nullptr;
}

template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* target, F&& fn) {
    GameObject* handler = GetEventHandler<H>(target);
    if (handler) Execute<H>(handler, fn);
    return handler;
}

}  // namespace engine::input
