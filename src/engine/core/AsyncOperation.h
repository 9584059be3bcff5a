#pragma once

#include <functional>
#include <vector>

namespace engine {

/// Something that finishes in a later frame (a scene load, an HTTP request). A routine can
/// `co_await` a std::shared_ptr to one; completion callbacks run on the main thread.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    float progress() const { return progress_; }

    /// Runs `fn` when the operation completes (at once when it already has).
    void OnCompleted(std::function<void()> fn) {
        if (done_) {
            fn();
        } else {
            completed_.push_back(std::move(fn));
        }
    }

  protected:
    void SetProgress(float p) { progress_ = p; }
    /// Marks the operation done and runs the completion callbacks in registration order.
    void Complete() {
        if (done_) return;
        done_ = true;
        progress_ = 1.0f;
        auto callbacks = std::move(completed_);
        completed_.clear();
        for (auto& fn : callbacks) fn();
    }

  private:
    bool done_ = false;
    float progress_ = 0;
    std::vector<std::function<void()>> completed_;
};

}  // namespace engine
