/*
 * Runs the application frame by frame and owns the state that the engine's parts share. Step picks
 * the frame's length, then Step(delta) takes it through input, updates, routines, tweens, scene
 * switches, destroys and rendering in a fixed order. Between frames, IdleFor and StepDue tell a
 * loop how long it may sleep or whether a frame has work waiting. Quit and pause requests set
 * flags and are broadcast to the world.
 */
#include "engine/core/App.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/TypeName.h"

namespace engine {

App::App(AppConfig config)
    : config_(config),
      clock_(config.virtualClock),
      random_(config.randomSeed),
      requestedAt_(std::numeric_limits<double>::infinity()) {
    // Code reaches the application through one static pointer, so a second instance would take it
    // from the first; the process aborts instead.
    if (current_) {
        std::fprintf(stderr, "engine: a second App was created while one exists\n");
        std::abort();
    }
    current_ = this;
    ObjectRegistry::SetCurrent(&registry_);
    console_.SetEcho(config.echoConsole);
    if (config.virtualClock && config.wallClockStartMs != 0)
        clock_.SetWallClockMs(config.wallClockStartMs);
    scenes_ = std::make_unique<SceneManager>();
}

App::~App() {
    // Scene objects go first (their hooks may still use application state), then tweens and
    // routines that outlived them, then the state in reverse order of creation.
    scenes_->UnloadAll();
    tweens_.KillAll();
    scenes_.reset();
    while (!stateOrder_.empty()) stateOrder_.pop_back();
    // The map holds only raw pointers; the objects were freed through stateOrder_ just before.
    states_.clear();
    ObjectRegistry::SetCurrent(nullptr);
    // Cleared last, so the destructors run above can still reach the application through
    // Current().
    current_ = nullptr;
}

App& App::Current() {
    if (!current_) {
        std::fprintf(stderr, "engine: no App exists\n");
        std::abort();
    }
    return *current_;
}

int App::AddSystem(FramePhase phase, std::function<void()> fn) {
    int id = nextSystem_++;
    systems_[static_cast<int>(phase)].push_back({id, std::move(fn)});
    return id;
}

// Ids are unique across phases, so every list is searched; an unknown id changes nothing.
void App::RemoveSystem(int id) {
    for (auto& list : systems_) std::erase_if(list, [&](const System& s) { return s.id == id; });
}

void App::Step() {
    // Deliberate sleep raises the cap for one frame: with a maxDelta of 1/3 and 5 seconds slept, a
    // frame may measure up to about 5.33 seconds.
    const double maxDelta = config_.maxDelta + slept_;
    slept_ = 0;
    Step(clock_.isVirtual() ? config_.fixedDelta : clock_.MeasureFrameDelta(maxDelta));
}

void App::Step(double delta) {
    if (inFrame_) return;  // a frame never runs inside another
    inFrame_ = true;
    // An exception leaving the frame must not leave it marked as running: the next frame would
    // never start.
    struct FrameGuard {
        bool& flag;
        ~FrameGuard() { flag = false; }
    } guard{inFrame_};
    ++frame_;
    if (frameTrace_ && frameTrace_->closed()) frameTrace_.reset();
    const auto frameStart = StartupTrace::Clock::now();
    // Requests last only until a frame starts, so a component that still needs a wake has to ask
    // again during this frame.
    requestedAt_ = std::numeric_limits<double>::infinity();
    clock_.BeginFrame(delta);
    auto runPhase = [&](FramePhase p) {
        auto& list = systems_[static_cast<int>(p)];
        // Indexed, because a system may add another and make the vector reallocate; one added to
        // this phase still runs in this frame.
        for (size_t i = 0; i < list.size(); ++i) {
            auto fn = list[i].fn;  // a system may remove itself
            fn();
        }
    };
    runPhase(FramePhase::Input);
    mainThread_.Drain(clock_.realtimeSinceStartup());
    runPhase(FramePhase::Pointer);
    world_.RunUpdates();
    routines_.Tick(frame_, clock_.time(), clock_.realtimeSinceStartup());
    tweens_.Tick(clock_.deltaTime(), clock_.unscaledDeltaTime(), frame_);
    runPhase(FramePhase::Late);
    const uint64_t switches = scenes_->switchCount();
    scenes_->ProcessPending(frame_);
    // Comparing the counts shows whether a switch really happened, not just whether one was
    // pending.
    sceneSwitched_ = scenes_->switchCount() != switches;
    world_.RunDestroys(clock_.time());
    const auto renderStart = StartupTrace::Clock::now();
    runPhase(FramePhase::Render);
    inFrame_ = false;
    if (frameTrace_) {
        const auto end = StartupTrace::Clock::now();
        const std::string name = "frame " + std::to_string(frame_);
        frameTrace_->Record(name, frameStart, end);
        frameTrace_->Record(name + " render", renderStart, end);
    }
}

int App::AddExceptionHandler(std::function<void(const UnhandledException&)> fn) {
    int id = nextExceptionHandler_++;
    exceptionHandlers_.emplace_back(id, std::move(fn));
    return id;
}

void App::RemoveExceptionHandler(int id) {
    std::erase_if(exceptionHandlers_, [&](const auto& h) { return h.first == id; });
}

bool App::ReportUnhandledException() {
    if (exceptionHandlers_.empty()) return false;
    UnhandledException report;
    report.error = std::current_exception();
    // This and current_exception work only while an exception is being handled, hence the call
    // from inside a catch block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    report.typeName = type ? ReadableTypeName(*type) : "unknown";
    try {
        // Rethrown only to read what(); anything not derived from std::exception leaves the
        // message empty.
        std::rethrow_exception(report.error);
    } catch (const std::exception& e) {
        report.message = e.what();
    } catch (...) {
    }
    report.frames = CaptureStackFrames(2);
    std::fprintf(stderr, "error: unhandled exception in a frame: %s: %s\n", report.typeName.c_str(),
                 report.message.c_str());
    // A copy, so a handler may add or remove handlers while the list is being walked.
    auto handlers = exceptionHandlers_;
    for (auto& [id, fn] : handlers) {
        try {
            fn(report);
        } catch (...) {
            // Reporting never throws into the loop.
        }
    }
    return true;
}

void App::RequestFrameIn(double seconds) {
    // The earliest request wins: asking for 5 seconds and then 2 leaves 2, and a later request for
    // 10 changes nothing. Negative values count as now.
    requestedAt_ = std::min(requestedAt_, clock_.realtimeSinceStartup() + std::max(seconds, 0.0));
}

double App::IdleFor() const {
    if (scenes_->hasPending()) return 0;
    const double real = clock_.realtimeSinceStartup();
    const double scale = clock_.timeScale();
    // Requests and queue entries are stored as absolute real times, so the current time is
    // subtracted; the other sources already answer with a remaining time.
    double next = std::min(requestedAt_ - real, tweens_.SecondsToNextStep());
    next = std::min(next, routines_.SecondsToNextWake(clock_.time(), real, scale));
    next = std::min(next, world_.SecondsToNextWake(clock_.time(), scale));
    next = std::min(next, mainThread_.NextDue() - real);
    // An overdue wait gives a negative number, which becomes 0.
    return std::max(next, 0.0);
}

bool App::StepDue() const {
    if (scenes_->hasPending() || world_.hasStartsPending() || routines_.HasFrameStepDue())
        return true;
    return mainThread_.NextDue() <= clock_.realtimeSinceStartup();
}

void App::RunStepsBackToBack(double seconds) {
    backToBackUntil_ = clock_.realtimeSinceStartup() + std::max(seconds, 0.0);
}

void App::EndStepsBackToBack() {
    // Real time since start-up is never below 0, so the comparison in stepsBackToBack fails from
    // here on.
    backToBackUntil_ = 0;
}

bool App::stepsBackToBack() const {
    return clock_.realtimeSinceStartup() < backToBackUntil_;
}

void App::Advance(double seconds) {
    double step = config_.fixedDelta;
    // The small tolerance absorbs rounding: sixty steps of 1/60 may add up to slightly under 1,
    // and Advance(1) would otherwise run a 61st frame.
    double target = clock_.unscaledTime() + seconds - 1e-9;
    while (clock_.unscaledTime() < target && !quitRequested_) Step(step);
}

void App::Frames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) Step();
}

void App::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    world_.BroadcastPause(paused);
}

void App::QuitWithError(int exitCode) {
    // The first non-zero code is kept, so a later failure does not hide the one that began the
    // shutdown.
    if (exitCode_ == 0) exitCode_ = exitCode;
    Quit();
}

void App::Quit() {
    if (quitSent_) return;
    // Set before the broadcast, so a component that calls Quit from its quit hook returns at once
    // instead of broadcasting again.
    quitSent_ = true;
    quitRequested_ = true;
    world_.BroadcastQuit();
}

}  // namespace engine
