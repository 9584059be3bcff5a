#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

/// An ordered list of listeners, called in the order they were added. A listener added or
/// removed during a call takes effect from the next call.
template <class... Args>
class EventChain {
  public:
    using Fn = std::function<void(Args...)>;

    /// Returns an id for RemoveListener.
    int AddListener(Fn fn) {
        int id = nextId_++;
        listeners_.emplace_back(id, std::move(fn));
        return id;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& [id, fn] : snapshot)
            if (fn) fn(args...);
    }

  private:
    std::vector<std::pair<int, Fn>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
