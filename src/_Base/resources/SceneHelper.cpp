/*
 * Runs scene switches one at a time and drops a request made while another is under way. Each
 * LoadScene overload asks Begin for the turn and then hands over to Run, which announces the
 * change and queues the start action, the wait, LoadRoutine and the end action. Two flags hold the
 * turn: _pending from acceptance until LoadRoutine starts, then _isLoading until the new scene has
 * been let in.
 */
#include "_Base/resources/SceneHelper.h"

#include "_Base/log/Log.h"
#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"

namespace BaseFramework {

std::string SceneHelper::currentSceneName() {
    return engine::App::Current().scenes().activeSceneName();
}

void SceneHelper::LoadScene(const std::string& name) {
    LoadScene(name, 0.0f, nullptr, nullptr, engine::Routine{});
}

// A refused request returns silently, and neither action runs.
void SceneHelper::LoadScene(const std::string& name, float minTime, Action startAction,
                            Action endAction, engine::Routine wait) {
    SceneHelper& self = instance();
    double start = 0;
    if (!self.Begin(name, start)) return;
    self.Run(name, start, minTime, std::move(startAction), std::move(endAction), std::move(wait));
}

// Counts minTime from the caller's startTime, which must be a realtimeSinceStartup reading, so
// time already spent is included.
void SceneHelper::LoadScene(const std::string& name, double startTime, float minTime,
                            Action startAction, Action endAction, engine::Routine wait) {
    SceneHelper& self = instance();
    double ignored = 0;
    if (!self.Begin(name, ignored)) return;
    self.Run(name, startTime, minTime, std::move(startAction), std::move(endAction),
             std::move(wait));
}

void SceneHelper::LoadScene(const std::string& name, float minTime, Action startAction,
                            Action endAction, ContinuationWait wait) {
    SceneHelper& self = instance();
    double start = 0;
    if (!self.Begin(name, start)) return;
    if (!wait) {
        self.Run(name, start, minTime, std::move(startAction), std::move(endAction), {});
        return;
    }
    // The switch counts as under way only once the wait hands over: a wait that never calls
    // back must not lock every later switch out.
    self._pending = false;
    // The start time was taken before the wait, so waiting counts towards minTime.
    wait([name, start, minTime, startAction = std::move(startAction),
          endAction = std::move(endAction)]() mutable {
        SceneHelper* helper = TryInstance();
        // Another switch may have taken the turn during the wait; this one is then dropped without
        // running its actions.
        if (!helper || helper->_isLoading || helper->_pending) return;
        helper->_pending = true;
        helper->Run(name, start, minTime, std::move(startAction), std::move(endAction), {});
    });
}

// On success _pending stays set until LoadRoutine clears it, so the caller must go on to Run or
// release the flag itself.
bool SceneHelper::Begin(const std::string& name, double& startTime) {
    if (_isLoading || _pending) return false;
    engine::App& app = engine::App::Current();
    _pending = true;
    // Read before loading, while the scene being left is still the active one.
    lastSceneName = app.scenes().activeSceneName();
    startTime = app.clock().realtimeSinceStartup();
    _switchAsked = engine::StartupTrace::Clock::now();
    Log::I(this, "switch to {0} start time:{1}", name, startTime);
    return true;
}

// The beforeSceneChange callbacks run at once, ahead of the start action.
void SceneHelper::Run(const std::string& name, double startTime, float minTime, Action startAction,
                      Action endAction, engine::Routine wait) {
    Call(beforeSceneChange, lastSceneName, name);
    auto task = TaskHelper::Create<CoroutineTask>();
    task->Do([startAction = std::move(startAction)] {
            if (startAction) startAction();
        })
        .Delay(std::move(wait))
        .Delay(LoadRoutine(name, startTime, minTime))
        .Do([endAction = std::move(endAction)] {
            if (endAction) endAction();
        })
        .Execute();
}

// Takes name by value because the coroutine outlives the call that passed it.
engine::Routine SceneHelper::LoadRoutine(std::string name, double start, float minTime) {
    SceneHelper& self = instance();
    self._isLoading = true;
    self._pending = false;
    engine::App& app = engine::App::Current();
    auto op = app.scenes().LoadSceneAsync(name);
    if (op) {
        // Holds the loaded scene back until minTime has passed too. Without an op, loading and
        // activation are skipped but the remaining steps still run.
        op->allowSceneActivation = false;
        while (op->progress() < 0.9f && !op->isDone()) co_await engine::NextFrame{};
    }
    // With start 10 and minTime 3, a scene ready at 11.5 is held until the clock reads 13; one
    // ready at 14 goes straight on.
    while (engine::App::Current().clock().realtimeSinceStartup() - start < minTime)
        co_await engine::NextFrame{};
    if (op) op->allowSceneActivation = true;
    // Looked up afresh, since frames have passed since self was taken.
    SceneHelper& now = instance();
    Log::I(&now, "switch to {0} end time:{1}", name,
           engine::App::Current().clock().realtimeSinceStartup());
    // Cleared before afterSceneChange, so a callback there can ask for the next switch.
    now._isLoading = false;
    engine::App::Current().startupTrace()->Record("switch to " + name, now._switchAsked,
                                                  engine::StartupTrace::Clock::now());
    Call(now.afterSceneChange, now.lastSceneName, name);
}

// Works on a copy, so callbacks may change the list while it runs.
void SceneHelper::Call(const std::vector<SceneChange>& chain, const std::string& from,
                       const std::string& to) {
    for (auto& fn : std::vector<SceneChange>(chain))
        if (fn) fn(from, to);
}

}  // namespace BaseFramework
