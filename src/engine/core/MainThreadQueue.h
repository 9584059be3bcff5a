#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace engine {

/// Work posted from any thread, run on the main thread once per frame, in posting order.
/// Items posted while the queue drains run in the next frame.
class MainThreadQueue {
  public:
    void Post(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back({std::move(fn), 0});
        }
        Wake();
    }
    /// Runs `fn` on the main thread once `delaySeconds` of real time have passed.
    void PostDelayed(std::function<void()> fn, double delaySeconds, double nowReal) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back({std::move(fn), nowReal + delaySeconds});
        }
        Wake();
    }
    /// Called, on the posting thread, after every post: a frame loop that sleeps while nothing
    /// happens is woken by it. Set before other threads post.
    void SetWakeHook(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        wake_ = std::move(hook);
    }
    /// The real time at which the earliest item is due (infinity when there is none).
    double NextDue() const {
        std::lock_guard lock(mutex_);
        double due = std::numeric_limits<double>::infinity();
        for (const auto& it : items_) due = std::min(due, it.due);
        return due;
    }
    /// Runs every item that is due; the application calls it at the start of each frame.
    void Drain(double nowReal) {
        std::vector<Item> due;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) return;
            std::vector<Item> later;
            for (auto& it : items_) (it.due <= nowReal ? due : later).push_back(std::move(it));
            items_ = std::move(later);
        }
        for (auto& it : due) it.fn();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

  private:
    void Wake() {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = wake_;
        }
        if (hook) hook();
    }
    struct Item {
        std::function<void()> fn;
        double due;
    };
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    std::function<void()> wake_;
};

}  // namespace engine
