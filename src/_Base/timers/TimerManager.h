#pragma once

// A table of named countdown timers. Time advances only through OnUpdate(deltaTime); a host that
// wants running timers calls it once per frame with the frame's elapsed time.
//
// A timer waits `delay`, then fires `func` every `timeSpace` seconds, `loopNum` times (at least
// once; kForever for ever), then calls `onCompleteFunc` once. A timer fires at most once per pass.

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BaseFramework {

class TimerManager {
  public:
    using Action = std::function<void()>;
    static constexpr int32_t kForever = std::numeric_limits<int32_t>::max();

    struct Timer {
        std::string key;
        Action func;
        float delay = 0;
        float timeSpace = 0;
        int32_t loopNum = 0;
        Action onCompleteFunc;
        float time = 0;
        bool running = false;
        bool isPause = false;
        bool isMulit = false;
        bool isStoped = false;
    };

    /// Replaces any timer under the key (its completion action is not called).
    static void Start(const std::string& key, Action func, float delay, float timeSpace,
                      int32_t loopNum, Action onCompleteFunc = {});
    /// Queues the timer behind a running one of the same key; it starts when that one stops.
    static void StartQuene(const std::string& key, Action func, float delay, float timeSpace,
                           int32_t loopNum, Action onCompleteFunc = {});
    /// Completes a running timer of the key (calling its completion action), then starts anew.
    static void StartMulit(const std::string& key, Action func, float delay, float timeSpace,
                           int32_t loopNum, Action onCompleteFunc = {});
    /// Stops without completion; the entry leaves the table on the next pass. Stopping a queued
    /// kind of timer promotes the oldest waiting timer.
    static void Stop(const std::string& key);
    static void PauseOrResume(const std::string& key, bool isPause);
    static void StopAll();
    static void OnUpdate(float deltaTime);

    /// The live timer under the key, for inspection; null when absent.
    static std::shared_ptr<const Timer> Find(const std::string& key);
    static size_t Count();
    static size_t QueuedCount();

  private:
    struct State;
    static State& state();
    static std::shared_ptr<Timer> Make(const std::string& key, Action func, float delay,
                                       float timeSpace, int32_t loopNum, Action onComplete,
                                       bool isMulit);
    static void StopTimer(const std::shared_ptr<Timer>& timer);
};

}  // namespace BaseFramework
