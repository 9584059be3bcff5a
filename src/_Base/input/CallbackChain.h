#pragma once

// An ordered list of callbacks that code outside a widget subscribes to. Callbacks run in the
// order they were added; one added or removed while the chain runs takes effect from the next
// call. A callback is a (receiver, member operation) pair, a free function or a bound callable
// (EventHandler of the event bus), so the subscriber removes what it added by building it again.

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "_Base/events/EventManager.h"
#include "_Base/log/Log.h"

namespace BaseFramework {

template <class T = void>
class CallbackChain {
  public:
    using Handler = EventHandler<T>;
    using Arg = typename Handler::Arg;

    /// Appends a callback (again when it is already there).
    void AddListener(Handler handler) {
        if (!handler) return;
        auto next = std::make_shared<std::vector<Handler>>(list_ ? *list_ : std::vector<Handler>{});
        next->push_back(std::move(handler));
        list_ = std::move(next);
    }
    template <class R, class M>
    requires std::is_member_function_pointer_v<M>
    void AddListener(R* receiver, M method) { AddListener(Handler(receiver, method)); }
    /// A callable without a receiver; keep the returned handler to remove it.
    template <class F>
    Handler AddListener(F&& fn) requires(!std::is_same_v<std::decay_t<F>, Handler>) {
        Handler h = Handler::Bind(this, ++nextId_, std::forward<F>(fn));
        AddListener(h);
        return h;
    }

    /// Removes the last registration equal to `handler`.
    void RemoveListener(const Handler& handler) {
        if (!list_) return;
        auto next = std::make_shared<std::vector<Handler>>(*list_);
        for (size_t i = next->size(); i-- > 0;) {
            if ((*next)[i] == handler) {
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        list_ = std::move(next);
    }
    template <class R, class M>
    requires std::is_member_function_pointer_v<M>
    void RemoveListener(R* receiver, M method) { RemoveListener(Handler(receiver, method)); }
    void RemoveAllListeners() { list_.reset(); }

    bool empty() const { return !list_ || list_->empty(); }
    size_t size() const { return list_ ? list_->size() : 0; }

    /// Calls every callback in order. A callback's error stops the rest of this call and is
    /// logged under `owner`; it never reaches the caller.
    void Invoke(const Arg& arg, std::string_view owner = "CallbackChain") const {
        if (empty()) return;
        auto keep = list_;  // callbacks may change the chain while it runs
        try {
            for (const auto& h : *keep) h(arg);
        } catch (const std::exception& e) {
            Log::E(owner, "callback failed: {0}", e.what());
        } catch (...) {
            Log::E(owner, "callback failed");
        }
    }
    void Invoke(std::string_view owner = "CallbackChain") const requires std::is_void_v<T> {
        Invoke(Arg{}, owner);
    }

  private:
    std::shared_ptr<const std::vector<Handler>> list_;
    int nextId_ = 0;
};

}  // namespace BaseFramework
