/*
 * Moves work from any thread to the main thread. QueueOnMainThread finds the published queue and
 * adds an action, and the Loom component drains that queue in Update. The queue belongs to the
 * application's LoomState, not to the component, so actions can be queued before a Loom exists and
 * wait for one.
 */
#include "ads/Loom.h"

#include <cmath>

#include "core/GameLog.h"
#include "engine/core/App.h"

namespace ADBridge {

namespace {

// The application's queue and Loom. The queue is published to other threads through `shared`,
// guarded by its own lock, because the application's state table is the main thread's.
struct LoomState {
    std::shared_ptr<LoomQueue> queue = std::make_shared<LoomQueue>();
    engine::Handle<Loom> instance;
    LoomState();
    ~LoomState();
};

std::mutex sharedLock;
std::shared_ptr<LoomQueue> shared;

LoomState::LoomState() {
    std::lock_guard lock(sharedLock);
    shared = queue;
}

LoomState::~LoomState() {
    std::lock_guard lock(sharedLock);
    // Clears the pointer only if it is still this state's queue; a newer state may have published
    // its own in the meantime.
    if (shared == queue) shared.reset();
}

LoomState& State() {
    return engine::App::Current().State<LoomState>();
}

}  // namespace

// The constructing thread is taken as the main thread, so the queue must be created there.
LoomQueue::LoomQueue() : mainThread_(std::this_thread::get_id()) {
    if (auto* app = engine::App::TryCurrent()) SetNow(app->clock().time());
}

void LoomQueue::Queue(Action action, float time) {
    if (std::fabs(time) <= 0.001f) {
        std::lock_guard lock(actionsLock_);
        _actions.push_back(std::move(action));
        return;
    }
    // The main thread reads its clock; others take the time of the last frame they can know of.
    double base = now();
    if (std::this_thread::get_id() == mainThread_)
        if (auto* app = engine::App::TryCurrent()) base = app->clock().time();
    std::lock_guard lock(delayedLock_);
    // A delay of 3 queued at clock 10 is stored as 13 and runs in the first drain at 13 or later.
    // A negative delay is already due.
    _delayed.push_back({base + time, std::move(action)});
}

void LoomQueue::Drain(double now) {
    SetNow(now);
    {
        std::lock_guard lock(actionsLock_);
        _currentActions.clear();
        // Swapping lets the actions run without the lock, so an action may queue another; one
        // without delay waits for the next drain.
        _currentActions.swap(_actions);
    }
    for (auto& a : _currentActions)
        if (a) a();
    {
        std::lock_guard lock(delayedLock_);
        _currentDelayed.clear();
        if (!_delayed.empty()) {
            // Compacts in place, keeping queue order. With now at 10 and times 5, 12, 8, the
            // entries 5 and 8 move out to run in that order and 12 moves to the front.
            auto keep = _delayed.begin();
            for (auto it = _delayed.begin(); it != _delayed.end(); ++it) {
                if (it->time <= now)
                    _currentDelayed.push_back(std::move(*it));
                else
                    *keep++ = std::move(*it);
            }
            _delayed.erase(keep, _delayed.end());
        }
    }
    for (auto& d : _currentDelayed)
        if (d.action) d.action();
}

void Loom::QueueOnMainThread(Action action, float time) {
    std::shared_ptr<LoomQueue> queue;
    {
        std::lock_guard lock(sharedLock);
        queue = shared;
    }
    if (!queue) {
        core::gamelog::Warn("Loom", "no application queue: an ad report was dropped");
        return;
    }
    queue->Queue(std::move(action), time);
}

std::shared_ptr<LoomQueue> Loom::SharedQueue() {
    return State().queue;
}

void Loom::Ensure() {
    LoomState& s = State();
    if (s.instance) return;
    auto* object = engine::GameObject::Create(OBJECT_NAME);
    engine::GameObject::DontDestroyOnLoad(object);
    object->AddComponent<Loom>();
}

Loom* Loom::instance() {
    return State().instance.Get();
}

void Loom::Awake() {
    LoomState& s = State();
    if (s.instance && s.instance.Get() != this) {
        // A duplicate leaves before it gets a queue, so its Update drains nothing.
        engine::GameObject::Destroy(gameObject());
        return;
    }
    s.instance = engine::Handle<Loom>(this);
    queue_ = s.queue;
}

void Loom::Update() {
    if (queue_) queue_->Drain(engine::App::Current().clock().time());
}

void Loom::OnDestroy() {
    // Drops only this component's reference; LoomState still holds the queue and its waiting
    // actions.
    queue_.reset();
}

}  // namespace ADBridge
