/*
 * Runs coroutines as routines stepped by the frame loop. Start gives each one a record that holds
 * its outermost coroutine and the innermost suspended one, then runs it to its first wait. A wait
 * stores its kind and deadline or condition in that record, and Tick tests it once per frame and
 * resumes the innermost coroutine. Nested routines share the record of the one awaiting them, so
 * only the end of the outermost finishes it. Finished records stay listed until Tick has completed
 * its pass.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <limits>

#include "engine/core/App.h"

namespace engine {

namespace {
// Game time is a sum of frame deltas; a wait of exactly the sum of N deltas must end on frame N
// even when the sum is off by rounding.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Coroutine plumbing

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // Returning the handle resumes the awaiting routine inside the same resume call, so no frame
    // passes between a nested routine's end and its parent's next step.
    if (p.continuation) return p.continuation;
    if (p.record) p.record->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    cp.continuation = parent;
    // Sharing the record lets a wait at any nesting depth arm the one record that Tick polls.
    cp.record = parent.promise().record;
    return child;
}

void Routine::Awaiter::await_resume() {
    // The child is held at its final suspend point, so its promise is still readable here. A child
    // that was already done skips the suspension but still raises its error.
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

namespace detail {

static void Arm(RoutineRecord* r, std::coroutine_handle<> leaf, WaitKind kind) {
    r->leaf = leaf;
    r->wait = kind;
    // A wait armed in frame 10 is first tested in frame 11, even if it lasts zero seconds or its
    // condition already holds.
    r->readyFrame = App::Current().frameCount() + 1;
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const NextFrame&) {
    Arm(r, leaf, WaitKind::Frame);
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const WaitSeconds& w) {
    Arm(r, leaf, WaitKind::Seconds);
    r->until = App::Current().clock().time() + w.seconds;
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, const WaitRealSeconds& w) {
    Arm(r, leaf, WaitKind::RealSeconds);
    r->until = App::Current().clock().realtimeSinceStartup() + w.seconds;
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, WaitUntil&& w) {
    Arm(r, leaf, WaitKind::Until);
    r->condition = std::move(w.condition);
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, WaitWhile&& w) {
    Arm(r, leaf, WaitKind::While);
    r->condition = std::move(w.condition);
}

void SetWait(RoutineRecord* r, std::coroutine_handle<> leaf, std::shared_ptr<AsyncOperation> op) {
    Arm(r, leaf, WaitKind::Async);
    // The record shares ownership, so the operation lives as long as the wait on it.
    r->op = std::move(op);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Handles

bool RoutineHandle::IsRunning() const {
    // A handle may outlive the application and then reads as not running. Id 0 marks an empty
    // handle, since the scheduler numbers from 1.
    App* app = App::TryCurrent();
    return id_ != 0 && app && app->routines().IsRunning(id_);
}

void RoutineHandle::Stop() const {
    if (App* app = App::TryCurrent(); app && id_ != 0) app->routines().Stop(id_);
}

// ---------------------------------------------------------------------------------------------
// Scheduler

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : records_)
        if (!r->finished && r->top) r->top.destroy();
}

RoutineScheduler* RoutineScheduler::Current() {
    App* app = App::TryCurrent();
    return app ? &app->routines() : nullptr;
}

RoutineHandle RoutineScheduler::Start(Component* host, Routine routine) {
    if (!routine.valid()) return {};
    if (host && !host->isActiveAndEnabled()) {
        App::Current().console().Warning("Coroutine couldn't be started because the game object '" +
                                         host->name() + "' is inactive!");
        return {};
    }
    auto rec = std::make_unique<detail::RoutineRecord>();
    rec->id = nextId_++;
    rec->host = host;
    // The record now owns the coroutine; otherwise the Routine parameter would destroy it when
    // Start returns.
    rec->top = routine.Release();
    // Must be set before the first resume, because the first wait reaches the record through the
    // promise.
    rec->top.promise().record = rec.get();
    rec->leaf = rec->top;
    detail::RoutineRecord& r = *rec;
    records_.push_back(std::move(rec));
    byId_[r.id] = &r;
    if (host) ++host->routineCount_;
    uint64_t id = r.id;
    Resume(r);
    return RoutineHandle(id);
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
    return byId_.count(id) > 0;
}

void RoutineScheduler::Stop(uint64_t id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    detail::RoutineRecord& r = *it->second;
    // Destroying a coroutine while it executes is undefined behaviour, so a running one is only
    // flagged.
    if (r.running) {
        // Stopped from inside itself (or a routine it runs): end it when it next suspends.
        r.stopRequested = true;
        return;
    }
    Finish(r);
}

void RoutineScheduler::StopAll(Component* host) {
    if (!host || host->routineCount_ == 0) return;
    for (auto& rec : records_) {
        if (rec->host != host || rec->finished) continue;
        if (rec->running) {
            rec->stopRequested = true;
            // The host may be going away: the record must not keep pointing at it.
            rec->host = nullptr;
            // Counted down here because Finish will find a null host and skip its own decrement.
            --host->routineCount_;
        } else {
            Finish(*rec);
        }
    }
}

void RoutineScheduler::Resume(detail::RoutineRecord& r) {
    r.running = true;
    r.wait = detail::WaitKind::None;
    r.condition = nullptr;
    r.op.reset();
    // Returns when the innermost routine suspends on a wait or the outermost one ends.
    r.leaf.resume();
    r.running = false;
    if (r.finished) {
        // Must be read before Finish destroys the promise. Errors are logged rather than passed
        // on, so one failing routine does not keep Tick from reaching the others.
        if (auto err = r.top.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                App::Current().console().Exception(std::string("Routine failed: ") + e.what());
            } catch (...) {
                App::Current().console().Exception("Routine failed with an unknown error");
            }
        }
        Finish(r);
    } else if (r.stopRequested) {
        Finish(r);
    }
}

void RoutineScheduler::Finish(detail::RoutineRecord& r) {
    // A null top marks a record that was already finished, which makes a second call harmless.
    if (!r.top) return;
    if (r.host) {
        --r.host->routineCount_;
        r.host = nullptr;
    }
    byId_.erase(r.id);
    // The record is fully detached before the destroy below, since destructors of the coroutine's
    // locals may call back into the scheduler.
    auto top = r.top;
    r.top = nullptr;
    r.finished = true;
    r.condition = nullptr;
    r.op.reset();
    dirty_ = true;
    top.destroy();  // destroys nested routines suspended inside it, too
}

void RoutineScheduler::Tick(uint64_t frame, double time, double realTime) {
    frame_ = frame;
    time_ = time;
    realTime_ = realTime;
    // Routines started during the pass are appended beyond this count and have already run to
    // their first wait.
    size_t count = records_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::RoutineRecord& r = *records_[i];
        if (r.finished || r.running || frame < r.readyFrame) continue;
        bool ready = false;
        switch (r.wait) {
            case detail::WaitKind::Frame:
                ready = true;
                break;
            case detail::WaitKind::Seconds:
                ready = time + kTimeEpsilon >= r.until;
                break;
            case detail::WaitKind::RealSeconds:
                ready = realTime + kTimeEpsilon >= r.until;
                break;
            case detail::WaitKind::Until:
                // An empty condition counts as met, since calling an empty std::function would
                // throw.
                ready = !r.condition || r.condition();
                break;
            case detail::WaitKind::While:
                ready = !r.condition || !r.condition();
                break;
            case detail::WaitKind::Async:
                ready = !r.op || r.op->isDone();
                break;
            case detail::WaitKind::None:
                ready = false;
                break;
        }
        // A condition may have stopped this very routine.
        if (ready && !r.finished) Resume(*records_[i]);
    }
    if (dirty_) Compact();
}

double RoutineScheduler::SecondsToNextWake(double time, double realTime, double timeScale) const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double next = kNever;
    for (const auto& rec : records_) {
        const detail::RoutineRecord& r = *rec;
        if (r.finished) continue;
        switch (r.wait) {
            case detail::WaitKind::Frame:
            case detail::WaitKind::Until:
            case detail::WaitKind::While:
                return 0;
            case detail::WaitKind::Seconds:
                // At scale 0 game time stands still, so this wait asks for no wake. With until 5,
                // time 4 and scale 0.5, the wait is 2 real seconds.
                if (timeScale > 0)
                    next = std::min(next, std::max(0.0, (r.until - time) / timeScale));
                break;
            case detail::WaitKind::RealSeconds:
                next = std::min(next, std::max(0.0, r.until - realTime));
                break;
            case detail::WaitKind::Async:
                if (!r.op || r.op->isDone()) return 0;
                break;
            case detail::WaitKind::None:
                break;
        }
    }
    return next;
}

bool RoutineScheduler::HasFrameStepDue() const {
    for (const auto& rec : records_) {
        const detail::RoutineRecord& r = *rec;
        if (r.finished) continue;
        if (r.wait == detail::WaitKind::Frame) return true;
        if (r.wait == detail::WaitKind::Async && (!r.op || r.op->isDone())) return true;
    }
    return false;
}

void RoutineScheduler::Compact() {
    // A record still running is kept because Resume goes on using it after the coroutine returns;
    // its Finish call sets the flag again.
    std::erase_if(records_, [](const auto& r) { return r->finished && !r->running; });
    dirty_ = false;
}

}  // namespace engine
