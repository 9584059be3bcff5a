#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

class Component;
class RoutineScheduler;

namespace detail {
struct RoutineRecord;
}

/// A stepwise routine: a C++20 coroutine that `co_await`s frames, seconds, conditions, other
/// routines or asynchronous operations. Created suspended; `App::routines().Start(host, routine)`
/// (RoutineScheduler::Start) runs it at once up to its first wait, and the frame loop resumes
/// it. A host's routines stop when the host is disabled or destroyed.
///
///     Routine Blink(Handle<GameObject> target) {
///         co_await WaitSeconds{0.5f};
///         if (target) target->SetActive(false);
///     }
///
/// Prefer member functions or free functions taking parameters by value: a coroutine lambda's
/// captures live in the lambda object, which usually dies before the routine ends.
class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;
        detail::RoutineRecord* record = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }

    /// Awaiting a routine runs it at once, nested; the awaiting routine goes on when it ends.
    /// An error escaping the nested routine is raised again in the awaiting one.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    Awaiter operator co_await() && { return Awaiter{h_}; }
    Awaiter operator co_await() & { return Awaiter{h_}; }

  private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : h_(h) {}
    Handle Release() {
        auto h = h_;
        h_ = nullptr;
        return h;
    }
    void Reset() {
        if (h_) h_.destroy();
        h_ = nullptr;
    }
    Handle h_;
};

/// Waits for the next frame.
struct NextFrame {};
/// Waits `seconds` of scaled game time (checked once per frame; resumes on the first frame whose
/// game time reached the end).
struct WaitSeconds {
    float seconds;
};
/// Waits `seconds` of real (unscaled, monotonic) time.
struct WaitRealSeconds {
    float seconds;
};
/// Waits until the condition holds; evaluated once per frame, first on the next frame.
struct WaitUntil {
    std::function<bool()> condition;
};
/// Waits while the condition holds.
struct WaitWhile {
    std::function<bool()> condition;
};

namespace detail {

enum class WaitKind : uint8_t { None, Frame, Seconds, RealSeconds, Until, While, Async };

struct RoutineRecord {
    uint64_t id = 0;
    Component* host = nullptr;  // cleared when the host stops its routines
    std::coroutine_handle<Routine::promise_type> top;
    std::coroutine_handle<> leaf;  // the innermost suspended frame
    WaitKind wait = WaitKind::None;
    uint64_t readyFrame = 0;
    double until = 0;
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> op;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
};

RoutineRecord* CurrentRecord(std::coroutine_handle<> h);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const NextFrame&);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const WaitSeconds&);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const WaitRealSeconds&);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, WaitUntil&&);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, WaitWhile&&);
void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, std::shared_ptr<AsyncOperation>);

template <class W>
struct WaitAwaiter {
    W wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        SetWait(h.promise().record, h, std::move(wait));
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

inline detail::WaitAwaiter<NextFrame> operator co_await(NextFrame w) {
    return {w};
}
inline detail::WaitAwaiter<WaitSeconds> operator co_await(WaitSeconds w) {
    return {w};
}
inline detail::WaitAwaiter<WaitRealSeconds> operator co_await(WaitRealSeconds w) {
    return {w};
}
inline detail::WaitAwaiter<WaitUntil> operator co_await(WaitUntil w) {
    return {std::move(w)};
}
inline detail::WaitAwaiter<WaitWhile> operator co_await(WaitWhile w) {
    return {std::move(w)};
}
template <class Op>
requires std::is_base_of_v<AsyncOperation, Op> detail::WaitAwaiter<std::shared_ptr<AsyncOperation>>
operator co_await(std::shared_ptr<Op> op) {
    return {std::shared_ptr<AsyncOperation>(std::move(op))};
}

/// Stops a running routine; empty once the routine has ended.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    bool IsRunning() const;
    void Stop() const;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return IsRunning(); }

  private:
    uint64_t id_ = 0;
};

/// Runs the application's routines once per frame, after the updates.
class RoutineScheduler {
  public:
    ~RoutineScheduler();

    /// Runs `routine` at once up to its first wait. `host` may be null (the routine then runs to
    /// its end unless stopped through its handle).
    RoutineHandle Start(Component* host, Routine routine);
    void Stop(uint64_t id);
    void StopAll(Component* host);
    bool IsRunning(uint64_t id) const;
    size_t runningCount() const { return byId_.size(); }

    /// Resumes every routine whose wait is over. `frame`, `time` and `realTime` describe the
    /// frame being run.
    void Tick(uint64_t frame, double time, double realTime);
    /// Real seconds from now until a routine needs a frame: 0 for one waiting a frame or a
    /// condition (checked every frame), the time left for timed waits (game time divided by the
    /// time scale), infinity when every routine waits for an operation that is not done.
    double SecondsToNextWake(double time, double realTime, double timeScale) const;
    /// Whether a routine waits for nothing but the next frame: a frame wait, or an operation
    /// that has finished. Condition and timed waits do not count.
    bool HasFrameStepDue() const;

    // Frame facts for the wait awaiters.
    uint64_t frame() const { return frame_; }
    double time() const { return time_; }
    double realTime() const { return realTime_; }

    static RoutineScheduler* Current();

  private:
    void Resume(detail::RoutineRecord& r);
    void Finish(detail::RoutineRecord& r);
    void Compact();

    std::vector<std::unique_ptr<detail::RoutineRecord>> records_;
    std::unordered_map<uint64_t, detail::RoutineRecord*> byId_;
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    double time_ = 0;
    double realTime_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
