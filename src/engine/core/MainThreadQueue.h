#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

/// Work posted from any thread, run on the main thread once per frame, in posting order.
/// Items posted while the queue drains run in the next frame.
class MainThreadQueue {
  public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        items_.push_back({std::move(fn), 0});
    }
    /// Runs `fn` on the main thread once `delaySeconds` of real time have passed.
    void PostDelayed(std::function<void()> fn, double delaySeconds, double nowReal) {
        std::lock_guard lock(mutex_);
        items_.push_back({std::move(fn), nowReal + delaySeconds});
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
    struct Item {
        std::function<void()> fn;
        double due;
    };
    mutable std::mutex mutex_;
    std::vector<Item> items_;
};

}  // namespace engine
