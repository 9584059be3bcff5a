/*
 * Counts named timers down and runs their actions, using one table and one waiting queue held per
 * application. The start calls build a timer with Make and place it in the table or the queue;
 * OnUpdate then takes the table's entries through delay, periods and completion. Stopping only
 * strips and marks a timer: it keeps its key until OnUpdate erases it or another timer takes its
 * place, so a lookup by key can still meet a stopped one.
 */
#include "_Base/timers/TimerManager.h"

#include <algorithm>

#include "engine/core/App.h"

namespace BaseFramework {

// Entries keep insertion order (the update pass walks a snapshot from the newest to the oldest).
struct TimerManager::State {
    std::vector<std::shared_ptr<Timer>> table;
    // Waiting timers in order of arrival. OnUpdate does not visit them, so their delay starts to
    // count only after promotion into the table.
    std::deque<std::shared_ptr<Timer>> queue;

    std::vector<std::shared_ptr<Timer>>::iterator FindKey(std::string_view key) {
        return std::find_if(table.begin(), table.end(), [&](auto& t) { return t->key == key; });
    }
    std::shared_ptr<Timer> Get(std::string_view key) {
        auto it = FindKey(key);
        return it == table.end() ? nullptr : *it;
    }
    void Erase(std::string_view key) {
        auto it = FindKey(key);
        if (it != table.end()) table.erase(it);
    }
    // The table holds one timer per key: a newcomer takes the place of whatever is there.
    void Put(std::shared_ptr<Timer> timer) {
        auto it = FindKey(timer->key);
        if (it != table.end()) {
            *it = std::move(timer);
        } else {
            table.push_back(std::move(timer));
        }
    }
};

TimerManager::State& TimerManager::state() {
    return engine::App::Current().State<State>();
}

std::shared_ptr<TimerManager::Timer> TimerManager::Make(const std::string& key, Action func,
                                                        float delay, float timeSpace,
                                                        int32_t loopNum, Action onComplete,
                                                        bool isMulit) {
    auto t = std::make_shared<Timer>();
    t->key = key;
    t->func = std::move(func);
    t->delay = delay;
    t->timeSpace = timeSpace;
    t->loopNum = loopNum;
    t->onCompleteFunc = std::move(onComplete);
    t->time = timeSpace;
    t->isMulit = isMulit;
    return t;
}

void TimerManager::Start(const std::string& key, Action func, float delay, float timeSpace,
                         int32_t loopNum, Action onCompleteFunc) {
    State& s = state();
    // Erasing first makes Put append, so the newcomer counts as the newest in the update order
    // instead of inheriting the old slot.
    s.Erase(key);
    s.Put(Make(key, std::move(func), delay, timeSpace, loopNum, std::move(onCompleteFunc), false));
}

void TimerManager::StartQuene(const std::string& key, Action func, float delay, float timeSpace,
                              int32_t loopNum, Action onCompleteFunc) {
    State& s = state();
    // The final true sets isMulit, which lets StopTimer promote a waiting timer when this one
    // ends; timers made by Start carry false and promote nothing.
    auto t = Make(key, std::move(func), delay, timeSpace, loopNum, std::move(onCompleteFunc), true);
    if (s.Get(key)) {
        s.queue.push_back(std::move(t));
    } else {
        s.Put(std::move(t));
    }
}

void TimerManager::StartMulit(const std::string& key, Action func, float delay, float timeSpace,
                              int32_t loopNum, Action onCompleteFunc) {
    if (auto old = state().Get(key)) {
        // The old timer is stripped, marked and erased before its completion runs, so that action
        // finds the key free and a pass in progress cannot complete the timer again. If the action
        // starts a timer under this key itself, the Put below replaces it.
        Action complete = std::move(old->onCompleteFunc);
        old->onCompleteFunc = nullptr;
        old->func = nullptr;
        old->isStoped = true;
        state().Erase(key);
        if (complete) complete();
    }
    state().Put(
        Make(key, std::move(func), delay, timeSpace, loopNum, std::move(onCompleteFunc), true));
}

void TimerManager::StopTimer(const std::shared_ptr<Timer>& timer) {
    timer->onCompleteFunc = nullptr;
    timer->func = nullptr;
    timer->isStoped = true;
    State& s = state();
    // Only the timer that holds the key promotes a waiting one; a timer that was already
    // replaced under its key must not disturb its successor.
    if (timer->isMulit && s.Get(timer->key) == timer && !s.queue.empty()) {
        auto next = std::move(s.queue.front());
        s.queue.pop_front();
        s.Put(std::move(next));
    }
}

void TimerManager::Stop(const std::string& key) {
    if (auto t = state().Get(key)) StopTimer(t);
}

void TimerManager::PauseOrResume(const std::string& key, bool isPause) {
    if (auto t = state().Get(key)) t->isPause = isPause;
}

void TimerManager::StopAll() {
    // The keys are copied first because Stop can put a promoted timer into the table, which could
    // invalidate a direct walk over it.
    std::vector<std::string> keys;
    for (auto& t : state().table) keys.push_back(t->key);
    for (auto& k : keys) Stop(k);
}

void TimerManager::OnUpdate(float deltaTime) {
    // A snapshot: timers started or stopped by actions of this pass do not change what it visits.
    std::vector<std::shared_ptr<Timer>> snapshot = state().table;
    for (size_t i = snapshot.size(); i-- > 0;) {
        const std::shared_ptr<Timer>& timer = snapshot[i];
        if (timer->isStoped) {
            State& s = state();
            // Searched by identity, not by key: a successor may already hold the same key and must
            // stay.
            auto it = std::find(s.table.begin(), s.table.end(), timer);
            if (it != s.table.end()) s.table.erase(it);
            continue;
        }
        // Tested after isStoped, so a paused timer that gets stopped is still erased. Skipping
        // here freezes both the delay and the period.
        if (timer->isPause) continue;
        if (timer->delay > 0) {
            timer->delay -= deltaTime;
            if (timer->delay > 0) continue;
        }
        if (!timer->running) {
            timer->running = true;
            // The delay's overshoot (0 or negative) moves the first period's start back to
            // exactly where the delay ended.
            timer->time = timer->timeSpace + timer->delay + deltaTime;
        }
        timer->time -= deltaTime;
        if (timer->time > 0) continue;
        if (timer->func) {
            Action fn = timer->func;  // the action may stop or replace its own timer
            fn();
        }
        // A finite timer adds timeSpace to what is left, so a period of 1 that ended at -0.2
        // continues at 0.8; an endless one restarts at the full period. A loopNum of 3 completes
        // after the third firing, and 0 still fires once.
        if (timer->loopNum == kForever) {
            timer->time = timer->timeSpace;
        } else {
            if (timer->loopNum > 0) {
                timer->loopNum -= 1;
                timer->time += timer->timeSpace;
            }
            if (timer->loopNum <= 0) {
                if (timer->onCompleteFunc) {
                    Action done = timer->onCompleteFunc;
                    done();
                }
                // The timer still holds its key while its completion runs. Either action may have
                // stopped it already, and then StopTimer must not run a second time.
                if (!timer->isStoped) StopTimer(timer);
            }
        }
    }
}

std::shared_ptr<const TimerManager::Timer> TimerManager::Find(const std::string& key) {
    return state().Get(key);
}

// Includes stopped timers that no pass has erased yet.
size_t TimerManager::Count() {
    return state().table.size();
}

size_t TimerManager::QueuedCount() {
    return state().queue.size();
}

}  // namespace BaseFramework
