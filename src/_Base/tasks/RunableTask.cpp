#include "_Base/tasks/RunableTask.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/core/App.h"

namespace BaseFramework {

namespace {

// Keeps executing tasks alive while their worker runs (callers usually drop the task right after
// Execute). Destroyed with the application: the tasks go with it and their workers are joined
// while the main-thread queue they post to still exists.
struct RunningRunableTasks {
    std::vector<std::shared_ptr<RunableTask>> tasks;

    void Remove(const RunableTask* task) {
        std::erase_if(tasks, [&](auto& t) { return t.get() == task; });
    }
};

}  // namespace

RunableTask::~RunableTask() {
    JoinWorker();
}

void RunableTask::JoinWorker() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    thread_ = std::jthread();
}

void RunableTask::ExecuteInternal() {
    if (status_ != TaskStatus::Unexecuted) return;
    auto self = std::static_pointer_cast<RunableTask>(weak_from_this().lock());
    if (!self) {
        Log::E(*this, "task [{0}] is not owned by a pool and cannot run", name());
        return;
    }
    Start();
    engine::App& app = engine::App::Current();
    app.State<RunningRunableTasks>().tasks.push_back(self);

    // The worker gets its own copy of the work and never touches the task itself.
    std::vector<TaskAction> work = doActions();
    const auto delay =
        std::chrono::milliseconds(delayTime_ > 0 ? static_cast<int64_t>(delayTime_ * 1000.0f) : 0);
    std::weak_ptr<RunableTask> weak = self;
    uint64_t use = useId();
    std::string label = name();
    engine::MainThreadQueue* queue = &app.mainThread();
    thread_ = std::jthread(
        [work = std::move(work), delay, weak, use, label, queue](std::stop_token stop) {
            if (delay.count() > 0) {
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                cv.wait_for(lock, stop, delay, [] { return false; });
            }
            if (stop.stop_requested()) return;
            for (auto& fn : work) {
                try {
                    fn();
                } catch (const std::exception& e) {
                    Log::E("RunableTask", "task [{0}] work failed: {1}", label, e.what());
                    break;
                } catch (...) {
                    Log::E("RunableTask", "task [{0}] work failed", label);
                    break;
                }
            }
            queue->Post([weak, use] {
                if (auto task = weak.lock()) task->FinishOnMainThread(use);
            });
        });
}

void RunableTask::FinishOnMainThread(uint64_t use) {
    if (useId() != use || status_ != TaskStatus::Executing) return;
    JoinWorker();  // it has posted this and is ending
    auto keep = std::static_pointer_cast<RunableTask>(weak_from_this().lock());
    if (auto* running = engine::App::Current().FindState<RunningRunableTasks>())
        running->Remove(this);
    Finish();
}

void RunableTask::DoCancel() {
    JoinWorker();
    auto keep = std::static_pointer_cast<RunableTask>(weak_from_this().lock());
    if (auto* running = engine::App::Current().FindState<RunningRunableTasks>())
        running->Remove(this);
    Task<RunableTask>::DoCancel();
}

void RunableTask::OnRecycle() {
    Task<RunableTask>::OnRecycle();
    JoinWorker();
}

}  // namespace BaseFramework
