/*
 * Holds the behaviour of the player's counters, settings and tasks, and keeps the original text of
 * records that were damaged. Task records are made on first request, so callers of the getters
 * need not check that one exists.
 */
#include "session/records/Records.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/events/EventManager.h"
#include "core/GameLog.h"
#include "core/UpwardCalls.h"

namespace session {

using core::Const;
using core::TaskType;
using core::UpwardCalls;

namespace {
// Finds a free name so that earlier copies survive: the first goes under key.corrupt, the next
// under key.corrupt.2, then key.corrupt.3. The number stops at 999, which bounds the search.
std::string KeepAside(const std::string& key, const std::string& text) {
    std::string aside = key + ".corrupt";
    for (int n = 2; PlayerPrefsUtil::KeyExists(aside) && n < 1000; ++n) {
        aside = key + ".corrupt." + std::to_string(n);
    }
    PlayerPrefsUtil::Save(aside, text);
    return aside;
}
}  // namespace

void playerdata::KeepCorruptText(const std::string& key, const std::string& text,
                                 const std::string& why) {
    const std::string aside = KeepAside(key, text);
    core::gamelog::Error(key, "stored text is not a record (" + why + "); kept under " + aside +
                                  ", starting from a default record");
}

void playerdata::KeepRepairedText(const std::string& key, const std::string& text,
                                  const std::vector<std::string>& repairs) {
    const std::string aside = KeepAside(key, text);
    std::string what;
    // Joins the repairs with "; " between them and none in front of the first.
    for (const auto& r : repairs) what += (what.empty() ? "" : "; ") + r;
    core::gamelog::Error(
        key, "stored record repaired (" + what + "); the text as it was is kept under " + aside);
}

void CounterInfo::SetRefuseRewardTime(int32_t value) {
    _refuseRewardTime = value;
    // A value of 4 is just stored; 5 asks for an interstitial and starts the count again at 0. The
    // count is reset even when nothing is installed in the slot.
    if (_refuseRewardTime >= 5) {
        if (auto& show = UpwardCalls::Current().showInterstitial) show();
        _refuseRewardTime = 0;
    }
}

void CounterInfo::OnDayRefresh() {
    bubbleProductToday = 0;
    buyCmashToday = 0;
    withDrawCountToday = 0;
}

void SettingInfo::SetMusicOn(bool on) {
    _isMusicOn = on;
    // The choice is stored even when there is no music player yet. Mute is the opposite of on.
    if (auto* music = BaseFramework::AudioManager::audioMusic()) music->SetMute(!on);
}

void SettingInfo::SetSoundOn(bool on) {
    _isSoundOn = on;
    if (auto* sound = BaseFramework::AudioManager::audioSound()) sound->SetMute(!on);
}

namespace {
const char* TaskTypeName(TaskType t) {
    switch (t) {
        case TaskType::DailyLogin:
            return "DailyLogin";
        case TaskType::MergeItem:
            return "MergeItem";
        case TaskType::OpenBalloon:
            return "OpenBalloon";
        case TaskType::ShowOutlineVideo:
            return "ShowOutlineVideo";
        case TaskType::ShowRewardVideo:
            return "ShowRewardVideo";
        case TaskType::SmashEgg:
            return "SmashEgg";
    }
    // Reached by a number that matches no case, which a cast can produce; ToString then prints the
    // number instead.
    return nullptr;
}
}  // namespace

std::string TaskInfo::TaskRecord::ToString() const {
    const char* name = TaskTypeName(type);
    std::string out = "[";
    out += name ? std::string(name) : std::to_string(static_cast<int32_t>(type));
    out += ',';
    out += std::to_string(currentTime);
    // Gives for example [MergeItem,3,False].
    out += isReceived ? ",True]" : ",False]";
    return out;
}

TaskInfo::TaskRecord& TaskInfo::GetDailyTask(TaskType type) {
    auto key = static_cast<int32_t>(type);
    auto it = _dailyTasks.find(key);
    // A new record starts at 0 and not received. The reference returned points into the map, so
    // changes made through it are changes to the stored task.
    if (it == _dailyTasks.end()) {
        return _dailyTasks.emplace(key, TaskRecord{type, 0, false}).first->second;
    }
    // The player is here today, so an existing daily login record counts as done once.
    if (type == TaskType::DailyLogin) it->second.currentTime = 1;
    return it->second;
}

TaskInfo::TaskRecord& TaskInfo::GetAchieveask(TaskType type) {
    auto key = static_cast<int32_t>(type);
    auto it = _achieveTasks.find(key);
    if (it == _achieveTasks.end()) {
        it = _achieveTasks.emplace(key, TaskRecord{type, 0, false}).first;
    }
    return it->second;
}

void TaskInfo::RefreshDailyTask() {
    for (auto& [key, record] : _dailyTasks) record.Refresh();
    // Set after the loop, which refreshes this record too, and set directly because a record
    // GetDailyTask has just made starts at 0. The event goes out last, so its listeners see the
    // refreshed tasks.
    GetDailyTask(TaskType::DailyLogin).currentTime = 1;
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
}

}  // namespace session
