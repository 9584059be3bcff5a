#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/Handle.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/StartupTrace.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"

namespace engine {

struct AppConfig {
    /// Virtual clocks advance only by frames (headless runs, tests); real clocks follow the
    /// machine.
    bool virtualClock = true;
    /// Frame length of virtual-clock frames, seconds.
    double fixedDelta = 1.0 / 60.0;
    /// Longest frame a real clock reports (a stall does not become a jump).
    double maxDelta = 1.0 / 3.0;
    uint64_t randomSeed = 0x5eed;
    /// Virtual clocks: the wall clock at start (0: the machine's clock at start).
    int64_t wallClockStartMs = 0;
    bool echoConsole = true;
};

/// Where engine layers hook into the frame. The fixed order of a frame is:
/// Input (platform events; then the main-thread queue drains) → Pointer (pointer dispatch) →
/// updates → routines → tweens → Late (layout) → scene switches and deferred destroys → Render.
enum class FramePhase { Input, Pointer, Late, Render, kCount };

/// An exception that escaped a frame, as the frame loop's edge caught it.
struct UnhandledException {
    std::exception_ptr error;
    /// The exception's type as written in code ("runtime_error"); "unknown" when it is not a
    /// class type.
    std::string typeName;
    /// Its what() text, when it is a std::exception.
    std::string message;
    /// The stack at the frame loop's edge, innermost first: the unwinding has passed the throw
    /// site by then, so these are the frames the platform can still give.
    std::vector<StackFrame> frames;
};

/// The application instance. Every piece of process-wide state hangs off it, so a test can make
/// a fresh one and throw it away. Exactly one exists at a time.
class App {
  public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App& Current();
    static App* TryCurrent() { return current_; }

    const AppConfig& config() const { return config_; }
    Clock& clock() { return clock_; }
    Random& random() { return random_; }
    Console& console() { return console_; }
    SceneManager& scenes() { return *scenes_; }
    World& world() { return world_; }
    RoutineScheduler& routines() { return routines_; }
    TweenManager& tweens() { return tweens_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    ObjectRegistry& objects() { return registry_; }
    /// Where the start-up's time went (StartupTrace.h); frames are traced until it is closed.
    const std::shared_ptr<StartupTrace>& startupTrace() const { return startupTrace_; }

    /// Application-scoped state of type T (a registry, a singleton's holder, a cache): made on
    /// first use, destroyed with the application in reverse order of creation, after the scenes.
    template <class T>
    T& State() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it != states_.end()) return *static_cast<T*>(it->second);
        auto owned = std::make_shared<T>();
        T* raw = owned.get();
        states_.emplace(std::type_index(typeid(T)), raw);
        stateOrder_.push_back(std::move(owned));
        return *raw;
    }
    template <class T>
    T* FindState() {
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second);
    }

    /// Adds a system run once per frame in `phase`, in registration order. Returns an id.
    int AddSystem(FramePhase phase, std::function<void()> fn);
    void RemoveSystem(int id);

    /// Runs one frame. Virtual clocks advance by the fixed delta (or `delta` when given); real
    /// clocks by the time measured since the last frame.
    void Step();
    void Step(double delta);
    /// Virtual clocks: runs frames of the fixed delta until `seconds` of game time have passed.
    void Advance(double seconds);
    /// Runs `count` frames.
    void Frames(int count);

    /// Asks for a frame no later than `seconds` of real time from now. A component whose Update
    /// does timed work (an earning every few seconds) calls it every frame with the time left,
    /// so a frame loop that sleeps while nothing moves still wakes for it. Requests hold until
    /// the next frame starts.
    void RequestFrameIn(double seconds);
    /// Real seconds the application can go without a frame: 0 while anything moves (a tween, a
    /// routine waiting for a frame or a condition, a scene switch, a component to start, work
    /// posted for the main thread), otherwise the time to the earliest timed wait or request;
    /// infinity when nothing is scheduled. Frame loops that sleep ask it after every frame.
    double IdleFor() const;
    /// The frame loop slept `seconds` on purpose: the next real-clock frame may be that much
    /// longer than the usual cap, so game time keeps pace with real time across the sleep.
    void Slept(double seconds) { slept_ += seconds > 0 ? seconds : 0; }

    /// Whether the next frame has work that waits for nothing but a frame: a routine waiting
    /// for the next frame or for an operation that has finished, a scene switch under way, work
    /// posted for the main thread that is due, a component to start. Tweens and condition or
    /// timed waits do not count: they want frames at the frame rate, not sooner.
    bool StepDue() const;
    /// For the next `seconds` of real time (or until EndStepsBackToBack), a window's frame loop
    /// runs a frame whose StepDue() holds right after the last one instead of at the frame rate,
    /// and wakes for work posted from other threads instead of sleeping out the frame: a start
    /// whose steps each wait a frame then takes the time of its work, not of its frames. The
    /// frames and their order stay as they are. The time limit keeps a start that stalls (a
    /// dialog over a loading screen) from running frames flat out.
    void RunStepsBackToBack(double seconds);
    void EndStepsBackToBack();
    bool stepsBackToBack() const;

    uint64_t frameCount() const { return frame_; }
    /// Whether this frame switched scenes at its end: the new scene's objects have not started
    /// (nor updated, nor been laid out), so its render shows template defaults (a board of
    /// placeholder eggs, zero balances). A window does not present such a frame; the next one,
    /// which runs at once, shows the scene as it starts.
    bool sceneSwitchedThisFrame() const { return sceneSwitched_; }
    bool inFrame() const { return inFrame_; }

    /// The process's unhandled-exception event: handlers hear every exception that escapes a
    /// frame run by the frame loop. Returns an id.
    int AddExceptionHandler(std::function<void(const UnhandledException&)> fn);
    void RemoveExceptionHandler(int id);
    /// Call inside a catch block at the frame loop's edge: hands the exception being handled to
    /// the handlers (what they throw is swallowed). False when there is no handler, and the
    /// caller lets the exception go on as before.
    bool ReportUnhandledException();

    /// Sends the pause or resume message to every live component.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    /// Sends the quit message and asks the loop to stop.
    void Quit();
    /// Quit for a failure the process must report: the game's run ends with `exitCode`.
    void QuitWithError(int exitCode);
    bool quitRequested() const { return quitRequested_; }
    /// What QuitWithError asked for; 0 otherwise.
    int exitCode() const { return exitCode_; }

  private:
    static inline App* current_ = nullptr;

    AppConfig config_;
    ObjectRegistry registry_;
    Clock clock_;
    Random random_;
    Console console_;
    World world_;
    RoutineScheduler routines_;
    TweenManager tweens_;
    MainThreadQueue mainThread_;
    std::unique_ptr<SceneManager> scenes_;
    std::shared_ptr<StartupTrace> startupTrace_ = std::make_shared<StartupTrace>();
    std::shared_ptr<StartupTrace> frameTrace_ = startupTrace_;  // dropped once closed
    std::unordered_map<std::type_index, void*> states_;
    std::vector<std::shared_ptr<void>> stateOrder_;
    struct System {
        int id;
        std::function<void()> fn;
    };
    std::vector<System> systems_[static_cast<int>(FramePhase::kCount)];
    int nextSystem_ = 1;
    std::vector<std::pair<int, std::function<void(const UnhandledException&)>>> exceptionHandlers_;
    int nextExceptionHandler_ = 1;
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    bool sceneSwitched_ = false;
    double requestedAt_;  // real time by which a frame was asked for (infinity: none)
    double slept_ = 0;
    double backToBackUntil_ = 0;  // real time
    bool paused_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool quitSent_ = false;
};

}  // namespace engine
