#pragma once

// Tasks that run as stepwise routines on a host component: an ordered list of steps, each a wait
// (seconds, frames, a condition, engine wait instructions, other routines) or an action.
//
//     CoroutineTaskExtension::Delay(this, 0.2f)->Do(a, b).Execute();   // a, b after 0.2 s
//     TaskHelper::Create<CoroutineTask>()->Delay(Request()).Execute(); // on the persistent host
//
// A task whose host is destroyed or deactivated stops with it and is recycled by the manager at
// the next scene unload; hostless tasks run on CoroutineTaskExecutor and survive scene changes.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "_Base/pools/MonoSingleton.h"
#include "_Base/pools/Pool.h"
#include "_Base/pools/Singleton.h"
#include "_Base/tasks/Task.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace BaseFramework {

/// An engine wait instruction.
using YieldInstruction =
    std::variant<engine::NextFrame, engine::WaitSeconds, engine::WaitRealSeconds, engine::WaitUntil,
                 engine::WaitWhile, std::shared_ptr<engine::AsyncOperation>>;

/// One step of a task; pooled.
class CoroutineTaskStream : public SimpleRecycleItem<CoroutineTaskStream> {
  public:
    enum class StreamType : int32_t { Wait = 0, Action = 1 };

    /// What a Wait step waits for.
    struct Wait {
        enum class Kind { Seconds, Routines, Instructions, Until };
        Kind kind = Kind::Seconds;
        std::vector<float> seconds;             // > 0: scaled seconds; otherwise one frame
        std::vector<engine::Routine> routines;  // run one after another; invalid: one frame
        std::vector<YieldInstruction> instructions;
        std::function<bool()> until;
    };

    StreamType streamType = StreamType::Wait;
    Wait wait;
    TaskAction action;

    Wait& SetWait(Wait::Kind kind) {
        streamType = StreamType::Wait;
        wait.kind = kind;
        return wait;
    }
    void Set(TaskAction a) {
        streamType = StreamType::Action;
        action = std::move(a);
    }
    void OnRecycle() override {
        wait.seconds.clear();
        wait.routines.clear();
        wait.instructions.clear();
        wait.until = nullptr;
        action = nullptr;
    }
};

class CoroutineTask;

template <class T>
concept TaskCondition = std::is_invocable_r_v<bool, T&> && !std::is_arithmetic_v<T> &&
                        !std::is_same_v<std::remove_cvref_t<T>, engine::Routine>;

class CoroutineTask : public Task<CoroutineTask> {
  public:
    /// Waits the given scaled seconds one after another (a value of 0 or less: one frame).
    /// Delay() with nothing waits one frame.
    template <class... N>
    requires(std::is_arithmetic_v<std::remove_cvref_t<N>>&&...) CoroutineTask& Delay(N... seconds) {
        auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Seconds);
        (w.seconds.push_back(static_cast<float>(seconds)), ...);
        return *this;
    }
    CoroutineTask& Delay(const std::vector<float>& delays);
    /// Runs the routines one after another (an empty routine waits one frame).
    template <class... R>
    requires(sizeof...(R) > 0 && (std::same_as<std::remove_cvref_t<R>, engine::Routine> &&
                                  ...)) CoroutineTask& Delay(R&&... routines) {
        auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Routines);
        (w.routines.push_back(std::move(routines)), ...);
        return *this;
    }
    CoroutineTask& Delay(std::vector<engine::Routine> routines);
    /// Waits for each engine wait instruction in turn.
    CoroutineTask& Delay(YieldInstruction instruction);
    CoroutineTask& Delay(std::vector<YieldInstruction> instructions);
    /// Waits until the condition holds, evaluated once per frame from the next frame on.
    template <TaskCondition F>
    CoroutineTask& Delay(F&& condition) {
        auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Until);
        w.until = std::function<bool()>(std::forward<F>(condition));
        return *this;
    }

    CoroutineTask& SetMin(float seconds) {
        min_ = seconds;
        return *this;
    }
    float min() const { return min_; }
    CoroutineTask& SetBehaviour(engine::Component* host) {
        behaviour_ = host;
        return *this;
    }
    engine::Component* behaviour() const { return behaviour_.Get(); }
    const engine::RoutineHandle& coroutine() const { return coroutine_; }
    size_t streamCount() const { return streams_.size(); }

    /// Registers the task with the manager (moving a hostless task to the persistent host) and
    /// starts it; the first steps run at once, up to the first wait.
    CoroutineTask& Execute() override;

    void OnRecycle() override;

  protected:
    /// One action step per action, in order (a coroutine task never uses the work chain).
    CoroutineTask& DoActions(std::span<TaskAction> actions) override;
    void ExecuteInternal() override;

  private:
    friend class CoroutineTaskManager;

    CoroutineTaskStream::Wait& NewWait(CoroutineTaskStream::Wait::Kind kind);
    std::shared_ptr<CoroutineTaskStream> NewStream();
    static engine::Routine Run(std::shared_ptr<CoroutineTask> task, uint64_t use);
    bool IsUse(uint64_t use) const {
        return useId() == use && status_ == TaskStatus::Executing && !isRecycled();
    }

    engine::Handle<engine::Component> behaviour_;
    engine::RoutineHandle coroutine_;
    std::vector<std::shared_ptr<CoroutineTaskStream>> streams_;
    float min_ = 0;
    uint64_t registeredUse_ = 0;
    std::weak_ptr<SimplePool<CoroutineTaskStream>> streamPool_;
};

/// The registry of executed tasks; recycles tasks whose host died or went inactive at every
/// scene unload.
class CoroutineTaskManager : public Singleton<CoroutineTaskManager> {
  public:
    void Execute(const std::shared_ptr<CoroutineTask>& task);
    /// True when the task is in use and its host is gone or its scene object inactive.
    bool CheckTask(const std::shared_ptr<CoroutineTask>& task) const;
    void CheckAndRecycleTask();
    void CheckAndRecycleTask(const std::shared_ptr<CoroutineTask>& task);

    /// Tasks registered for their current use and not yet recycled.
    size_t liveCount() const;

    void OnSingletonInit() override;
    /// Returns every registered task to its pool and leaves the scene-unloaded notification.
    void OnSingletonDestroy() override;

  private:
    friend class Singleton<CoroutineTaskManager>;
    CoroutineTaskManager() = default;

    struct Entry {
        std::shared_ptr<CoroutineTask> task;
        uint64_t use;
        bool live() const { return task && task->useId() == use && !task->isRecycled(); }
    };
    void Recycle(const std::shared_ptr<CoroutineTask>& task);
    void Forget(const CoroutineTask* task);

    std::vector<Entry> _tasks;
    size_t compactAt_ = 64;
    int unloadedListener_ = 0;
};

/// The persistent host of tasks without a host of their own.
class CoroutineTaskExecutor : public MonoSingleton<CoroutineTaskExecutor> {};

struct TaskHelper {
    template <class T>
    static std::shared_ptr<T> Create() {
        return PoolHelper::Pop<T>(PoolHelper::DEFAULT_INIT_POOL_SIZE,
                                  PoolHelper::DEFAULT_MAX_POOL_SIZE);
    }
    template <class T>
    static std::shared_ptr<T> Create(std::function<std::shared_ptr<T>()> createFunc) {
        return PoolHelper::Pop<T>(std::move(createFunc), PoolHelper::DEFAULT_INIT_POOL_SIZE,
                                  PoolHelper::DEFAULT_MAX_POOL_SIZE);
    }
    static void CheckAndRecycle() { CoroutineTaskManager::instance().CheckAndRecycleTask(); }
    static void CheckAndRecycle(const std::shared_ptr<CoroutineTask>& task) {
        CoroutineTaskManager::instance().CheckAndRecycleTask(task);
    }
};

/// Shortcuts on a component: a new task hosted by it, not yet executed.
struct CoroutineTaskExtension {
    static std::shared_ptr<CoroutineTask> CreatCoroutineTask(engine::Component* self);
    /// "<object>_delay_<seconds>"
    static std::shared_ptr<CoroutineTask> Delay(engine::Component* self, float seconds);
    /// "<object>_enumerator"
    static std::shared_ptr<CoroutineTask> Delay(engine::Component* self, engine::Routine routine);
    /// "<object>_yieldInstruction"
    static std::shared_ptr<CoroutineTask> Delay(engine::Component* self,
                                                YieldInstruction instruction);
    /// "<object>_waitUntil"
    template <TaskCondition F>
    static std::shared_ptr<CoroutineTask> Delay(engine::Component* self, F&& condition) {
        auto task = Make(self, "_waitUntil");
        task->Delay(std::forward<F>(condition));
        return task;
    }

  private:
    static std::shared_ptr<CoroutineTask> Make(engine::Component* self, const std::string& suffix);
};

}  // namespace BaseFramework
