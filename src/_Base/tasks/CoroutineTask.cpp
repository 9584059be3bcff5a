/*
 * Builds and runs tasks made of an ordered list of pooled steps. Delay and DoActions append steps
 * to streams_; Execute registers the task with the manager, which supplies a host if there is
 * none, and then starts Run, a coroutine that walks the steps and ends with Finish. Tasks are
 * reused, so a pointer alone does not identify a run: Run and the manager's entries carry the
 * useId they began with and treat a changed one as a task that is gone. OnRecycle stops the
 * routine and gives the steps back.
 */
#include "_Base/tasks/CoroutineTask.h"

#include <algorithm>

#include "engine/core/App.h"

namespace BaseFramework {

namespace {

double RealNow() {
    return engine::App::Current().clock().realtimeSinceStartup();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

std::shared_ptr<CoroutineTaskStream> CoroutineTask::NewStream() {
    // The step pool is looked up once per task, not once per step.
    auto pool = streamPool_.lock();
    if (!pool) {
        pool = SimplePool<CoroutineTaskStream>::Shared();
        pool->Init(PoolHelper::DEFAULT_INIT_POOL_SIZE, PoolHelper::DEFAULT_MAX_POOL_SIZE);
        // Held weakly, so the task does not keep the pool alive; an expired pool is fetched
        // afresh.
        streamPool_ = pool;
    }
    return pool->Pop();
}

// The returned reference stays valid after the push_back because it points into the step's own
// heap object; just the pointer to it moves.
CoroutineTaskStream::Wait& CoroutineTask::NewWait(CoroutineTaskStream::Wait::Kind kind) {
    auto stream = NewStream();
    auto& w = stream->SetWait(kind);
    streams_.push_back(std::move(stream));
    return w;
}

CoroutineTask& CoroutineTask::Delay(const std::vector<float>& delays) {
    auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Seconds);
    w.seconds.insert(w.seconds.end(), delays.begin(), delays.end());
    return *this;
}

CoroutineTask& CoroutineTask::Delay(std::vector<engine::Routine> routines) {
    auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Routines);
    for (auto& r : routines) w.routines.push_back(std::move(r));
    return *this;
}

CoroutineTask& CoroutineTask::Delay(YieldInstruction instruction) {
    auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Instructions);
    w.instructions.push_back(std::move(instruction));
    return *this;
}

CoroutineTask& CoroutineTask::Delay(std::vector<YieldInstruction> instructions) {
    auto& w = NewWait(CoroutineTaskStream::Wait::Kind::Instructions);
    for (auto& i : instructions) w.instructions.push_back(std::move(i));
    return *this;
}

// Actions are moved out of the caller's span. One step per action lets Run check the task between
// them, so an action that recycles it keeps the later ones from running.
CoroutineTask& CoroutineTask::DoActions(std::span<TaskAction> actions) {
    for (auto& a : actions) {
        auto stream = NewStream();
        stream->Set(std::move(a));
        streams_.push_back(std::move(stream));
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Running

CoroutineTask& CoroutineTask::Execute() {
    // lock() gives null where shared_from_this() would throw. Run needs a shared owner to keep the
    // task alive across its waits.
    auto self = std::static_pointer_cast<CoroutineTask>(weak_from_this().lock());
    if (!self) {
        Log::E(*this, "task [{0}] is not owned by a pool and cannot run", name());
        return *this;
    }
    // Must come first: this may replace a missing host, which ExecuteInternal reads.
    CoroutineTaskManager::instance().Execute(self);
    ExecuteInternal();
    return *this;
}

void CoroutineTask::ExecuteInternal() {
    // A second Execute during the same use ends here and starts no second routine.
    if (status_ != TaskStatus::Unexecuted) return;
    Start();
    engine::Component* host = behaviour_.Get();
    if (!host || !host->isActiveAndEnabled()) return;  // stays executing until recycled
    auto self = std::static_pointer_cast<CoroutineTask>(weak_from_this().lock());
    uint64_t use = useId();
    engine::RoutineHandle handle = engine::App::Current().routines().Start(host, Run(self, use));
    // The routine may already have finished (and recycled the task) inside Start.
    if (IsUse(use)) coroutine_ = handle;
}

// `task` is taken by value so that the coroutine frame owns a share of it while suspended. Once a
// step is over, IsUse(use) must hold before the task's fields are relied on again; otherwise they
// may belong to a later use.
engine::Routine CoroutineTask::Run(std::shared_ptr<CoroutineTask> task, uint64_t use) {
    using Kind = CoroutineTaskStream::Wait::Kind;
    const double start = RealNow();
    if (task->streams_.empty()) {
        co_await engine::WaitSeconds{task->min_};
    }
    // Goes by index and reads the size anew on each pass, since an action may change the list; the
    // local pointer keeps the current step alive meanwhile.
    for (size_t i = 0; i < task->streams_.size(); ++i) {
        std::shared_ptr<CoroutineTaskStream> stream = task->streams_[i];
        if (stream->streamType == CoroutineTaskStream::StreamType::Action) {
            if (stream->action) {
                try {
                    // Runs a copy: an action that recycles its own task clears stream->action,
                    // which would destroy the function while it executes.
                    TaskAction action = stream->action;
                    action();
                } catch (const std::exception& e) {
                    // The task stays executing; the manager recycles it once its host is gone.
                    Log::E(*task, "task [{0}] stopped by an error in an action: {1}", task->name(),
                           e.what());
                    co_return;
                } catch (...) {
                    Log::E(*task, "task [{0}] stopped by an error in an action", task->name());
                    co_return;
                }
            }
        } else {
            CoroutineTaskStream::Wait& w = stream->wait;
            switch (w.kind) {
                // The list {0.5, 0, 1} waits half a second, then one frame, then one second.
                case Kind::Seconds: {
                    if (w.seconds.empty()) co_await engine::NextFrame{};
                    // By index, checking the task after each wait: recycling clears the list.
                    for (size_t k = 0; k < w.seconds.size(); ++k) {
                        if (float s = w.seconds[k]; s > 0) {
                            co_await engine::WaitSeconds{s};
                        } else {
                            co_await engine::NextFrame{};
                        }
                        if (!task->IsUse(use)) co_return;
                    }
                    break;
                }
                case Kind::Routines: {
                    if (w.routines.empty()) co_await engine::NextFrame{};
                    // The routines move into this frame, so stopping the task ends them too.
                    std::vector<engine::Routine> routines = std::move(w.routines);
                    for (auto& r : routines) {
                        // An invalid routine costs one frame, as does the default `wait` of
                        // SceneHelper::LoadScene.
                        if (r.valid()) {
                            co_await std::move(r);
                        } else {
                            co_await engine::NextFrame{};
                        }
                    }
                    break;
                }
                case Kind::Instructions: {
                    if (w.instructions.empty()) co_await engine::NextFrame{};
                    // Moved into this frame as well, out of reach of the clearing that recycling
                    // does.
                    std::vector<YieldInstruction> list = std::move(w.instructions);
                    for (auto& ins : list) {
                        // The case numbers follow the order of alternatives in YieldInstruction,
                        // from NextFrame at 0 to the AsyncOperation pointer at 5; reordering the
                        // variant means renumbering here.
                        switch (ins.index()) {
                            case 0:
                                co_await std::get<0>(ins);
                                break;
                            case 1:
                                co_await std::get<1>(ins);
                                break;
                            case 2:
                                co_await std::get<2>(ins);
                                break;
                            case 3:
                                co_await std::move(std::get<3>(ins));
                                break;
                            case 4:
                                co_await std::move(std::get<4>(ins));
                                break;
                            default:
                                if (auto& op = std::get<5>(ins)) {
                                    co_await op;
                                } else {
                                    co_await engine::NextFrame{};
                                }
                                break;
                        }
                    }
                    break;
                }
                case Kind::Until:
                    if (w.until) {
                        co_await engine::WaitUntil{w.until};
                    } else {
                        co_await engine::NextFrame{};
                    }
                    break;
            }
        }
        // An action may have cancelled or recycled the task.
        if (!task->IsUse(use)) co_return;
    }
    // Tops the run up to min_ real seconds: steps that took 0.3 s with min_ at 1 are followed by
    // about 0.7 s of frames, while steps that took 1.2 s add none.
    if (!task->streams_.empty()) {
        while (RealNow() - start < task->min_) co_await engine::NextFrame{};
    }
    if (!task->IsUse(use)) co_return;
    task->coroutine_ = {};  // ending by itself: nothing to stop
    task->Finish();
}

void CoroutineTask::OnRecycle() {
    Task<CoroutineTask>::OnRecycle();
    // Comes before the steps go back to the pool, since a routine still running would read them.
    // Skipped when the host no longer exists.
    if (coroutine_.id() != 0 && behaviour_) coroutine_.Stop();
    coroutine_ = {};
    behaviour_.Reset();
    auto streams = std::move(streams_);
    streams_.clear();
    for (auto& s : streams) s->ReturnToPool();
}

// ---------------------------------------------------------------------------------------------
// Manager

void CoroutineTaskManager::OnSingletonInit() {
    // The callback looks the manager up instead of capturing it, and does nothing when there is
    // none.
    unloadedListener_ = engine::App::Current().scenes().AddSceneUnloaded([](const std::string&) {
        if (CoroutineTaskManager* m = TryInstance()) m->CheckAndRecycleTask();
    });
}

void CoroutineTaskManager::OnSingletonDestroy() {
    // Works on a moved-out list, so a change to _tasks during the returns cannot disturb the loop.
    auto tasks = std::move(_tasks);
    _tasks.clear();
    for (auto& e : tasks)
        if (e.live()) e.task->ReturnToPool();
    if (unloadedListener_ != 0) {
        engine::App::Current().scenes().RemoveSceneUnloaded(unloadedListener_);
        unloadedListener_ = 0;
    }
}

void CoroutineTaskManager::Execute(const std::shared_ptr<CoroutineTask>& task) {
    if (!task) return;
    engine::Component* host = task->behaviour_.Get();
    // A host being destroyed counts as missing; the task moves to the persistent one.
    if (!host || host->IsDestroying()) {
        task->behaviour_ = CoroutineTaskExecutor::instance();
    }
    if (task->registeredUse_ == task->useId()) return;  // already registered for this use
    task->registeredUse_ = task->useId();
    // Entries of tasks that finished by themselves stay until a sweep. The next threshold is twice
    // what is left, but at least 64: 50 live entries set it to 100, 10 set it to 64, so sweeps
    // stay rare as the list grows.
    if (_tasks.size() >= compactAt_) {
        std::erase_if(_tasks, [](const Entry& e) { return !e.live(); });
        compactAt_ = std::max<size_t>(64, _tasks.size() * 2);
    }
    _tasks.push_back({task, task->useId()});
}

bool CoroutineTaskManager::CheckTask(const std::shared_ptr<CoroutineTask>& task) const {
    if (!task || task->isRecycled()) return false;
    engine::Component* host = task->behaviour_.Get();
    // Looks at the game object alone: a disabled component on an active object does not make its
    // task due.
    return !host || !host->gameObject()->activeInHierarchy();
}

void CoroutineTaskManager::CheckAndRecycleTask() {
    // Collected first because Recycle erases from _tasks, which would invalidate the loop's
    // iterators.
    std::vector<std::shared_ptr<CoroutineTask>> due;
    for (auto& e : _tasks)
        if (e.live() && CheckTask(e.task)) due.push_back(e.task);
    for (auto& t : due) Recycle(t);
}

void CoroutineTaskManager::CheckAndRecycleTask(const std::shared_ptr<CoroutineTask>& task) {
    if (CheckTask(task)) Recycle(task);
}

void CoroutineTaskManager::Recycle(const std::shared_ptr<CoroutineTask>& task) {
    Log::I(*this, "Recycle coroutine task [{0}]", task->name());
    task->ReturnToPool();
    Forget(task.get());
}

// Matches by pointer, so entries left from earlier uses of the same pooled task go too.
void CoroutineTaskManager::Forget(const CoroutineTask* task) {
    std::erase_if(_tasks, [&](const Entry& e) { return e.task.get() == task; });
}

size_t CoroutineTaskManager::liveCount() const {
    return static_cast<size_t>(
        std::count_if(_tasks.begin(), _tasks.end(), [](const Entry& e) { return e.live(); }));
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

std::shared_ptr<CoroutineTask> CoroutineTaskExtension::Make(engine::Component* self,
                                                            const std::string& suffix) {
    auto task = TaskHelper::Create<CoroutineTask>();
    task->SetBehaviour(self);
    // A null component gives a name such as "null_enumerator"; the task then gets the persistent
    // host in Execute.
    task->Name((self ? self->gameObject()->name() : std::string("null")) + suffix);
    return task;
}

std::shared_ptr<CoroutineTask> CoroutineTaskExtension::CreatCoroutineTask(engine::Component* self) {
    return Make(self, "");
}

std::shared_ptr<CoroutineTask> CoroutineTaskExtension::Delay(engine::Component* self,
                                                             float seconds) {
    auto task = Make(self, "_delay_" + FloatToText(seconds));
    task->Delay(seconds);
    return task;
}

std::shared_ptr<CoroutineTask> CoroutineTaskExtension::Delay(engine::Component* self,
                                                             engine::Routine routine) {
    auto task = Make(self, "_enumerator");
    task->Delay(std::move(routine));
    return task;
}

std::shared_ptr<CoroutineTask> CoroutineTaskExtension::Delay(engine::Component* self,
                                                             YieldInstruction instruction) {
    auto task = Make(self, "_yieldInstruction");
    task->Delay(std::move(instruction));
    return task;
}

}  // namespace BaseFramework
