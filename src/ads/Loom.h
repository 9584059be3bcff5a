#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"

namespace ADBridge {

/// The two locked lists behind Loom, shared with whoever queues from another thread, so a late
/// report from an ad network thread lands in a queue that still exists even while the
/// application is going away.
class LoomQueue {
  public:
    using Action = std::function<void()>;

    LoomQueue();
    /// Any thread. |time| <= 0.001: next drain; otherwise once the game clock reached now + time.
    void Queue(Action action, float time);
    /// Main thread: runs what is due, as Loom does every frame. `now` is the game clock.
    void Drain(double now);
    /// The game clock as the main thread last saw it (other threads' idea of "now").
    double now() const { return now_.load(std::memory_order_acquire); }
    void SetNow(double now) { now_.store(now, std::memory_order_release); }

  private:
    struct Delayed {
        double time;
        Action action;
    };
    std::mutex actionsLock_, delayedLock_;
    std::vector<Action> _actions, _currentActions;
    std::vector<Delayed> _delayed, _currentDelayed;
    std::atomic<double> now_{0};
    std::thread::id mainThread_;
};

/// The main-thread dispatch queue of the ad code: a component on the persistent object
/// "AdBridge_Loom", drained once per frame. One instance: a second one destroys itself.
class Loom : public engine::Component {
  public:
    using Action = LoomQueue::Action;
    static constexpr const char* OBJECT_NAME = "AdBridge_Loom";

    /// Callable from any thread (see LoomQueue::Queue). Before the application made its queue the
    /// action is dropped with a log line.
    static void QueueOnMainThread(Action action, float time = 0);
    /// The application's queue (made on first use on the main thread); any thread may keep it.
    static std::shared_ptr<LoomQueue> SharedQueue();
    /// Makes the "AdBridge_Loom" object when there is none. Main thread.
    static void Ensure();
    static Loom* instance();

    std::string TypeName() const override { return "Loom"; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    std::shared_ptr<LoomQueue> queue_;
};

}  // namespace ADBridge
