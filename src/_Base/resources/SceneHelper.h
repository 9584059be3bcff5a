#pragma once

// The game's only way to switch scenes: an asynchronous load whose activation waits until the
// scene is ready and a minimum time has passed. The work runs as a hostless task, so it lives
// on across the switch it makes.

#include <functional>
#include <string>
#include <vector>

#include "_Base/pools/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/core/StartupTrace.h"

namespace BaseFramework {

class SceneHelper : public Singleton<SceneHelper> {
  public:
    using SceneChange = std::function<void(const std::string& from, const std::string& to)>;
    using Action = std::function<void()>;
    /// A wait in continuation style: called with the rest of the switch, which it runs when it
    /// is done.
    using ContinuationWait = std::function<void(Action next)>;

    std::vector<SceneChange> beforeSceneChange, afterSceneChange;
    std::string lastSceneName;

    /// Switches to `name`; ignored while a switch is under way.
    static void LoadScene(const std::string& name);
    static void LoadScene(const std::string& name, float minTime, Action startAction,
                          Action endAction, engine::Routine wait = {});
    static void LoadScene(const std::string& name, float minTime, Action startAction,
                          Action endAction, ContinuationWait wait);
    /// The worker of the others: `startTime` is the real time the switch counts its minimum from.
    static void LoadScene(const std::string& name, double startTime, float minTime,
                          Action startAction, Action endAction, engine::Routine wait);

    static std::string currentSceneName();
    bool isLoading() const { return _isLoading; }

    void AddBeforeSceneChange(SceneChange fn) { beforeSceneChange.push_back(std::move(fn)); }
    void AddAfterSceneChange(SceneChange fn) { afterSceneChange.push_back(std::move(fn)); }
    void ClearSceneChangeListeners() {
        beforeSceneChange.clear();
        afterSceneChange.clear();
    }

  private:
    friend class Singleton<SceneHelper>;
    SceneHelper() = default;

    /// Steps 1 and 2 of a switch; false when it is refused.
    bool Begin(const std::string& name, double& startTime);
    /// Steps 3 and 4: the callbacks and the task.
    void Run(const std::string& name, double startTime, float minTime, Action startAction,
             Action endAction, engine::Routine wait);
    static engine::Routine LoadRoutine(std::string name, double start, float minTime);
    static void Call(const std::vector<SceneChange>& chain, const std::string& from,
                     const std::string& to);

    bool _isLoading = false;
    /// Set from the call until the load routine takes over, so that a second call in the same
    /// frame is refused as well.
    bool _pending = false;
    /// When the switch under way was asked for (the start-up trace's step).
    engine::StartupTrace::Clock::time_point _switchAsked{};
};

}  // namespace BaseFramework
