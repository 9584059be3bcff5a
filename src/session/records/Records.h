#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Const.h"
#include "session/store/PlayerDataInfo.h"

namespace session {

/// Counters and flags of the player.
class CounterInfo : public PlayerDataInfo<CounterInfo> {
  public:
    static constexpr const char* kKey = "CounterInfo";

    /// The next smash try is offered for a reward video.
    bool isVideoSmash = false;
    /// Free smash tries in hand.
    int32_t freeSmashCount = 0;
    /// Diamonds paid today by bubbles and flying eggs (capped at 500 a day against it).
    int32_t bubbleProductToday = 0;
    /// Smash tries bought with diamonds today.
    int32_t buyCmashToday = 0;
    int32_t withDrawCountToday = 0;
    /// First-run guide progress; 6 or more is finished.
    int32_t userGuideStep = 0;
    /// App starts.
    int32_t loginTime = 0;

    /// Times the player declined a doubled reward. Setting 5 or more shows an interstitial ad and
    /// puts the count back to 0, so a stored value is always below 5.
    int32_t refuseRewardTime() const { return _refuseRewardTime; }
    void SetRefuseRewardTime(int32_t value);
    /// Stores the count as it is, without the interstitial check (a video offer that was taken
    /// sets -1, so the +1 of its closing brings it back to 0).
    void StoreRefuseRewardTime(int32_t value) { _refuseRewardTime = value; }
    bool isUserGuideFinish() const { return userGuideStep > 5; }

    /// The new-day reset of the three daily counters.
    void OnDayRefresh();

    static constexpr auto Fields() {
        using engine::json::Field;
        using engine::json::Property;
        return engine::json::FieldList(
            Field("isVideoSmash", &CounterInfo::isVideoSmash),
            Field("freeSmashCount", &CounterInfo::freeSmashCount),
            Field("bubbleProductToday", &CounterInfo::bubbleProductToday),
            Field("buyCmashToday", &CounterInfo::buyCmashToday),
            Field("withDrawCountToday", &CounterInfo::withDrawCountToday),
            Field("userGuideStep", &CounterInfo::userGuideStep),
            Field("loginTime", &CounterInfo::loginTime),
            Property("refuseRewardTime", &CounterInfo::refuseRewardTime,
                     &CounterInfo::SetRefuseRewardTime),
            Property("isUserGuideFinish", &CounterInfo::isUserGuideFinish));
    }

  private:
    int32_t _refuseRewardTime = 0;
};

/// Player settings. Each switch is stored twice (private field and property), as saves have
/// always held them.
class SettingInfo : public PlayerDataInfo<SettingInfo> {
  public:
    static constexpr const char* kKey = "SettingInfo";

    bool isMusicOn() const { return _isMusicOn; }
    /// Stores the switch and mutes the music player when it is off.
    void SetMusicOn(bool on);
    bool isSoundOn() const { return _isSoundOn; }
    /// Stores the switch and mutes the sound-effect player when it is off.
    void SetSoundOn(bool on);
    bool isVibratorOn() const { return _isVibratorOn; }
    void SetVibratorOn(bool on) { _isVibratorOn = on; }

    static constexpr auto Fields() {
        using engine::json::Field;
        using engine::json::Property;
        return engine::json::FieldList(
            Field("_isMusicOn", &SettingInfo::_isMusicOn),
            Field("_isSoundOn", &SettingInfo::_isSoundOn),
            Field("_isVibratorOn", &SettingInfo::_isVibratorOn),
            Property("isMusicOn", &SettingInfo::isMusicOn, &SettingInfo::SetMusicOn),
            Property("isSoundOn", &SettingInfo::isSoundOn, &SettingInfo::SetSoundOn),
            Property("isVibratorOn", &SettingInfo::isVibratorOn, &SettingInfo::SetVibratorOn));
    }

  private:
    bool _isMusicOn = true;
    bool _isSoundOn = true;
    bool _isVibratorOn = true;
};

/// Task progress: today's records and the never-reset achievement records, by task kind.
class TaskInfo : public PlayerDataInfo<TaskInfo> {
  public:
    static constexpr const char* kKey = "TaskInfo";

    struct TaskRecord {
        core::TaskType type = core::TaskType::DailyLogin;
        int32_t currentTime = 0;
        bool isReceived = false;

        void Refresh() {
            currentTime = 0;
            isReceived = false;
        }
        /// "[{type name},{currentTime},{isReceived}]".
        std::string ToString() const;
        auto operator<=>(const TaskRecord& o) const { return type <=> o.type; }
        bool operator==(const TaskRecord& o) const { return type == o.type; }

        ENGINE_JSON_FIELDS(TaskRecord, type, currentTime, isReceived)
    };

    /// Today's record of `type`, made on first lookup. The login task reads 1 on every later
    /// lookup.
    TaskRecord& GetDailyTask(core::TaskType type);
    /// The achievement record of `type`, made on first lookup.
    TaskRecord& GetAchieveask(core::TaskType type);
    /// The new-day reset: every daily record back to 0 and unclaimed, the login task at 1, then
    /// "CHECKOUT_TASK_REDPOINT".
    void RefreshDailyTask();

    const std::map<int32_t, TaskRecord>& dailyTasks() const { return _dailyTasks; }
    const std::map<int32_t, TaskRecord>& achieveTasks() const { return _achieveTasks; }

    static constexpr auto Fields() {
        using engine::json::Field;
        return engine::json::FieldList(Field("_dailyTasks", &TaskInfo::_dailyTasks),
                                       Field("_achieveTasks", &TaskInfo::_achieveTasks));
    }

  private:
    std::map<int32_t, TaskRecord> _dailyTasks;
    std::map<int32_t, TaskRecord> _achieveTasks;
};

/// The device identity.
class DeviceInfo : public PlayerDataInfo<DeviceInfo> {
  public:
    static constexpr const char* kKey = "DeviceInfo";

    /// The install identity: a random GUID made at the first start.
    std::string udid;
    std::string af_id;
    /// The platform's advertising identifier, once it has been reported.
    std::string idfa;
    std::string mac;
    std::string imei;
    std::string android_id;
    std::string name;
    std::string os;
    bool availiableState = false;

    ENGINE_JSON_FIELDS(DeviceInfo, udid, af_id, idfa, mac, imei, android_id, name, os,
                       availiableState)
};

}  // namespace session
