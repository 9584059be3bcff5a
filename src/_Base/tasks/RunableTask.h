#pragma once

// A task whose work runs on a worker thread of its own. The delay and the work run on the worker;
// the finish (onFinish and the return to the pool) is handed back to the main thread and runs
// at the start of the next frame, so no callback or pool is ever touched off the main thread.
//
// Cancel before the work has begun stops the worker at once; once the work runs it cannot be
// interrupted, and Cancel waits for it to end.

#include <stop_token>
#include <thread>

#include "_Base/tasks/Task.h"

namespace BaseFramework {

class RunableTask : public Task<RunableTask> {
  public:
    ~RunableTask() override;

    RunableTask& Delay(float seconds) {
        delayTime_ = seconds;
        return *this;
    }
    float delayTime() const { return delayTime_; }

    void OnRecycle() override;

  protected:
    void ExecuteInternal() override;
    void DoCancel() override;

  private:
    void FinishOnMainThread(uint64_t use);
    void JoinWorker();

    std::jthread thread_;
    float delayTime_ = 0;
};

}  // namespace BaseFramework
