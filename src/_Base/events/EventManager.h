#pragma once

// The process-wide publish/subscribe bus: string keys to ordered handler chains.
//
// A handler is a (receiver, member operation) pair; two handlers built from the same pair compare
// equal, so a subscriber removes what it added by building the handler again. All handlers of
// one key share one payload signature (none, or exactly one type); a handler of another signature
// is refused with std::invalid_argument. Chains are immutable values: an invocation keeps walking
// the chain it started with while handlers add, remove or invoke re-entrantly.
//
// Receivers that are scene objects or components are held by handle: once destroyed, their
// handlers are skipped instead of being called on freed memory. Any other receiver must remove
// its handlers before it dies (every subscriber of the game pairs its add with a remove).

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/Handle.h"

namespace BaseFramework {

namespace detail {
struct NoPayload {};
template <class T>
using PayloadArg = std::conditional_t<std::is_void_v<T>, NoPayload, T>;
}  // namespace detail

/// A bus handler taking a `T` (or nothing for `void`).
template <class T = void>
class EventHandler {
  public:
    using Arg = detail::PayloadArg<T>;

    EventHandler() = default;

    /// receiver->method, for `void (R::*)()` or `void (R::*)(T)` / `(const T&)`.
    template <class R, class M>
    requires std::is_member_function_pointer_v<M> EventHandler(R* receiver, M method) {
        static_assert(sizeof(M) <= kMethodBytes, "member operation pointer too large");
        receiver_ = const_cast<void*>(static_cast<const void*>(receiver));
        type_ = &typeid(M);
        std::memcpy(method_.data(), &method, sizeof(M));
        invoke_ = &InvokeMember<R, M>;
        if constexpr (std::is_base_of_v<engine::Object, R>) {
            life_ = engine::Handle<engine::Object>(static_cast<engine::Object*>(receiver));
            tracked_ = true;
        }
    }

    /// A free function: `void()` or `void(T)`.
    template <class F>
    requires std::is_function_v<F> EventHandler(F* function) {
        type_ = &typeid(F*);
        std::memcpy(method_.data(), &function, sizeof(F*));
        invoke_ = &InvokeFree<F>;
    }

    /// Any callable, identified by an owner token and a number: built again from the same owner
    /// and number, it removes the registration. Useful for lambdas.
    template <class F>
    static EventHandler Bind(const void* owner, int id, F&& fn) {
        EventHandler h;
        h.receiver_ = const_cast<void*>(owner);
        h.type_ = &typeid(EventHandler);
        std::memcpy(h.method_.data(), &id, sizeof id);
        h.functor_ = std::make_shared<std::function<void(const Arg&)>>(
            [f = std::forward<F>(fn)](const Arg& a) mutable {
                if constexpr (std::is_void_v<T>) {
                    (void)a;
                    f();
                } else {
                    f(a);
                }
            });
        h.invoke_ = &InvokeFunctor;
        return h;
    }

    bool operator==(const EventHandler& o) const {
        return receiver_ == o.receiver_ && type_ == o.type_ && method_ == o.method_;
    }
    explicit operator bool() const { return invoke_ != nullptr; }

    /// Calls the handler; false (nothing called) when its receiver was destroyed.
    bool operator()(const Arg& arg) const {
        if (tracked_ && !life_) return false;
        invoke_(*this, arg);
        return true;
    }

  private:
    static constexpr size_t kMethodBytes = 16;

    template <class R, class M>
    static void InvokeMember(const EventHandler& h, const Arg& arg) {
        M method;
        std::memcpy(&method, h.method_.data(), sizeof(M));
        R* r = static_cast<R*>(h.receiver_);
        if constexpr (std::is_void_v<T>) {
            (void)arg;
            (r->*method)();
        } else {
            (r->*method)(arg);
        }
    }
    template <class F>
    static void InvokeFree(const EventHandler& h, const Arg& arg) {
        F* fn;
        std::memcpy(&fn, h.method_.data(), sizeof(F*));
        if constexpr (std::is_void_v<T>) {
            (void)arg;
            fn();
        } else {
            fn(arg);
        }
    }
    static void InvokeFunctor(const EventHandler& h, const Arg& arg) { (*h.functor_)(arg); }

    void* receiver_ = nullptr;
    const std::type_info* type_ = nullptr;
    std::array<unsigned char, kMethodBytes> method_{};
    void (*invoke_)(const EventHandler&, const Arg&) = nullptr;
    std::shared_ptr<std::function<void(const Arg&)>> functor_;
    engine::Handle<engine::Object> life_;
    bool tracked_ = false;
};

class EventManager {
  public:
    /// Appends `handler` to the key's chain (again if it is already there). An empty key is
    /// ignored. Throws std::invalid_argument when the key's chain holds another signature.
    template <class T = void>
    static void AddEvent(std::string_view key, EventHandler<T> handler) {
        if (key.empty() || !handler) return;
        Table& table = State();
        auto it = table.find(key);
        auto next = std::make_shared<Chain<T>>();
        if (it != table.end() && it->second && !it->second->empty()) {
            Check<T>(*it->second, key, "add");
            next->handlers = static_cast<const Chain<T>&>(*it->second).handlers;
        }
        next->handlers.push_back(std::move(handler));
        Store(table, it, key, std::move(next));
    }
    /// AddEvent(key, this, &Panel::OnMoneyChange): the payload type comes from the operation.
    /// The operation may belong to a base class of the receiver.
    template <class R, class C>
    requires std::is_base_of_v<C, R>
    static void AddEvent(std::string_view key, R* receiver, void (C::*method)()) {
        AddEvent<void>(key, EventHandler<void>(receiver, method));
    }
    template <class R, class C, class P>
    requires std::is_base_of_v<C, R>
    static void AddEvent(std::string_view key, R* receiver, void (C::*method)(P)) {
        using T = std::remove_cvref_t<P>;
        AddEvent<T>(key, EventHandler<T>(receiver, method));
    }

    /// Removes the last registration equal to `handler`; the key stays, possibly with an empty
    /// chain. Throws std::invalid_argument when the key's chain holds another signature.
    template <class T = void>
    static void RemoveEvent(std::string_view key, const EventHandler<T>& handler) {
        if (key.empty()) return;
        Table& table = State();
        auto it = table.find(key);
        if (it == table.end()) return;
        auto next = std::make_shared<Chain<T>>();
        if (it->second && !it->second->empty()) {
            Check<T>(*it->second, key, "remove");
            next->handlers = static_cast<const Chain<T>&>(*it->second).handlers;
            for (size_t i = next->handlers.size(); i-- > 0;) {
                if (next->handlers[i] == handler) {
                    next->handlers.erase(next->handlers.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
        it->second = std::move(next);
    }
    template <class R, class C>
    requires std::is_base_of_v<C, R>
    static void RemoveEvent(std::string_view key, R* receiver, void (C::*method)()) {
        RemoveEvent<void>(key, EventHandler<void>(receiver, method));
    }
    template <class R, class C, class P>
    requires std::is_base_of_v<C, R>
    static void RemoveEvent(std::string_view key, R* receiver, void (C::*method)(P)) {
        using T = std::remove_cvref_t<P>;
        RemoveEvent<T>(key, EventHandler<T>(receiver, method));
    }

    /// Erases the key and its whole chain.
    static void RemoveEvent(std::string_view key);
    static void RemoveAllEvent();

    /// Calls every handler of the key's chain in registration order when the chain takes no
    /// payload. A handler's error skips the rest of the chain and is logged; it never reaches the
    /// caller.
    static void InvokeEvent(std::string_view key) { Invoke<void>(key, detail::NoPayload{}); }
    /// The same for chains whose handlers take exactly a `T`.
    template <class T>
    static void InvokeEvent(std::string_view key, const T& value) {
        Invoke<T>(key, value);
    }

    /// Number of registrations under the key (0 for an unknown key); -1 when the key is absent.
    static int HandlerCount(std::string_view key);
    static bool HasKey(std::string_view key);

  private:
    struct ChainBase {
        explicit ChainBase(const std::type_info& s) : signature(s) {}
        virtual ~ChainBase() = default;
        virtual bool empty() const = 0;
        virtual size_t size() const = 0;
        const std::type_info& signature;
    };
    template <class T>
    struct Chain final : ChainBase {
        Chain() : ChainBase(typeid(T)) {}
        bool empty() const override { return handlers.empty(); }
        size_t size() const override { return handlers.size(); }
        std::vector<EventHandler<T>> handlers;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Table =
        std::unordered_map<std::string, std::shared_ptr<const ChainBase>, KeyHash, std::equal_to<>>;

    static Table& State();
    static void Store(Table& table, Table::iterator it, std::string_view key,
                      std::shared_ptr<const ChainBase> chain);
    [[noreturn]] static void Mismatch(std::string_view key, const char* what,
                                      const std::type_info& have, const std::type_info& given);
    static void LogFailure(std::string_view key, const char* message);

    template <class T>
    static void Check(const ChainBase& chain, std::string_view key, const char* what) {
        if (chain.signature != typeid(T)) Mismatch(key, what, chain.signature, typeid(T));
    }

    template <class T>
    static void Invoke(std::string_view key, const detail::PayloadArg<T>& value) {
        if (key.empty()) return;
        std::shared_ptr<const ChainBase> chain;
        {
            Table& table = State();
            auto it = table.find(key);
            if (it == table.end() || !it->second) return;
            chain = it->second;  // this invocation keeps its chain, whatever handlers do
        }
        if (chain->signature != typeid(T)) return;
        const auto& handlers = static_cast<const Chain<T>&>(*chain).handlers;
        try {
            for (const auto& h : handlers) h(value);
        } catch (const std::exception& e) {
            LogFailure(key, e.what());
        } catch (...) {
            LogFailure(key, "unknown error");
        }
    }
};

}  // namespace BaseFramework
