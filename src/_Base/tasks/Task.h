#pragma once

// Pooled tasks that do something later. A task is popped from its pool (TaskHelper::Create),
// built with chaining operations, executed once, and goes back to its pool when it finishes
// (unless AutoRecycle(false)) or is cancelled.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "_Base/log/Log.h"
#include "_Base/pools/Pool.h"

namespace BaseFramework {

enum class TaskStatus : int32_t { Unexecuted = 0, Executing = 1, Canceled = 2, Done = 3 };

const char* TaskStatusName(TaskStatus status);

template <class T>
class ITask {
  public:
    virtual ~ITask() = default;
    virtual T& Execute() = 0;
    virtual T& Cancel() = 0;
};

using TaskAction = std::function<void()>;

/// The status machine and callback chains shared by every kind of task. T is the concrete task;
/// every builder operation returns it, so calls chain.
template <class T>
class Task : public SimpleRecycleItem<T>, public ITask<T> {
  public:
    T& Name(std::string text) {
        name_ = std::move(text);
        return Self();
    }
    const std::string& name() const { return name_; }
    TaskStatus status() const { return status_; }
    bool autoRecycle() const { return autoRecycle_; }

    template <class... F>
    T& OnStart(F&&... actions) {
        (Append(onStart_, std::forward<F>(actions)), ...);
        return Self();
    }
    /// Appends work; what "work" means is up to the kind of task.
    template <class... F>
    T& Do(F&&... actions) {
        if constexpr (sizeof...(F) == 0) {
            return Self();
        } else {
            // On the stack: building a task allocates nothing it does not keep.
            TaskAction list[] = {TaskAction(std::forward<F>(actions))...};
            return DoActions(std::span<TaskAction>(list));
        }
    }
    template <class... F>
    T& OnFinish(F&&... actions) {
        (Append(onFinish_, std::forward<F>(actions)), ...);
        return Self();
    }
    template <class... F>
    T& OnCancel(F&&... actions) {
        (Append(onCancel_, std::forward<F>(actions)), ...);
        return Self();
    }
    virtual T& AutoRecycle(bool flag) {
        autoRecycle_ = flag;
        return Self();
    }

    T& Execute() override {
        ExecuteInternal();
        return Self();
    }
    /// Cancels an executing task (its cancel chain runs and it goes back to its pool); any other
    /// status only logs a warning.
    T& Cancel() override {
        if (status_ == TaskStatus::Executing) {
            status_ = TaskStatus::Canceled;
            DoCancel();
        } else {
            Log::W(Self(),
                   "cancel failed! you can only cancel executing task, current status is {0}",
                   TaskStatusName(status_));
        }
        return Self();
    }

    /// Popping resets the status; recycling clears the callbacks (name, auto-recycle and the
    /// kind's own settings stay).
    void OnShow() override {
        status_ = TaskStatus::Unexecuted;
        ++useId_;
    }
    void OnRecycle() override {
        onStart_.clear();
        doAction_.clear();
        onFinish_.clear();
        onCancel_.clear();
    }

    /// Changes every time the task is popped for another use.
    uint64_t useId() const { return useId_; }

  protected:
    /// Takes the actions (they may be moved from).
    virtual T& DoActions(std::span<TaskAction> actions) {
        for (auto& a : actions)
            if (a) doAction_.push_back(std::move(a));
        return Self();
    }
    virtual void ExecuteInternal() = 0;
    virtual void DoCancel() {
        Call(onCancel_);
        this->ReturnToPool();
    }
    virtual void Start() {
        Call(onStart_);
        status_ = TaskStatus::Executing;
    }
    /// Runs the work chain while executing.
    virtual void DoInternal() {
        if (status_ == TaskStatus::Executing) Call(doAction_);
    }
    virtual void Finish() {
        if (status_ != TaskStatus::Executing) return;
        status_ = TaskStatus::Done;
        Call(onFinish_);
        if (autoRecycle_) this->ReturnToPool();
    }

    T& Self() { return static_cast<T&>(*this); }
    const std::vector<TaskAction>& doActions() const { return doAction_; }

    // A callback may recycle or rebuild the task: walk a copy of the chain.
    static void Call(const std::vector<TaskAction>& chain) {
        if (chain.empty()) return;
        if (chain.size() == 1) {
            TaskAction only = chain.front();
            only();
            return;
        }
        std::vector<TaskAction> copy = chain;
        for (auto& fn : copy) fn();
    }

    TaskStatus status_ = TaskStatus::Unexecuted;

  private:
    template <class F>
    static void Append(std::vector<TaskAction>& chain, F&& fn) {
        TaskAction a(std::forward<F>(fn));
        if (a) chain.push_back(std::move(a));
    }

    std::string name_;
    std::vector<TaskAction> onStart_, doAction_, onFinish_, onCancel_;
    bool autoRecycle_ = true;
    uint64_t useId_ = 0;
};

/// Runs its work synchronously inside Execute.
class SimpleTask : public Task<SimpleTask> {
  protected:
    void ExecuteInternal() override {
        Start();
        DoInternal();
        Finish();
    }
};

}  // namespace BaseFramework
