#pragma once

#include "core/UserInfo.h"
#include "session/records/AccountInfo.h"
#include "session/records/Records.h"
#include "session/records/TimeInfo.h"

namespace session {

/// The one access point to the player's records; each is loaded on first use.
class PlayerData {
  public:
    static core::UserInfo& userInfo() { return core::UserInfo::instance(); }
    static TaskInfo& taskInfo() { return TaskInfo::instance(); }
    static SettingInfo& settingInfo() { return SettingInfo::instance(); }
    static AccountInfo& accountInfo() { return AccountInfo::instance(); }
    static TimeInfo& timeInfo() { return TimeInfo::instance(); }
    static CounterInfo& counterInfo() { return CounterInfo::instance(); }
    static DeviceInfo& deviceInfo() { return DeviceInfo::instance(); }

    /// Writes UserInfo, TaskInfo, SettingInfo, AccountInfo, TimeInfo and CounterInfo into the
    /// store, in this order, without flushing. DeviceInfo is saved by its writers.
    static void SaveAll();
    /// Touches every record, so each is loaded (and a missing one written) now.
    static void LoadAll();
    /// SaveAll, then hands the store to its durable write.
    static void SaveAllAndFlush();
};

}  // namespace session
