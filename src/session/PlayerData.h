#pragma once

#include "core/UserInfo.h"
#include "session/AccountInfo.h"
#include "session/Records.h"

/// The one access point to the player's records; each is loaded on first use.
class PlayerData {
  public:
    static UserInfo& userInfo() { return UserInfo::instance(); }
    static TaskInfo& taskInfo() { return TaskInfo::instance(); }
    static SettingInfo& settingInfo() { return SettingInfo::instance(); }
    static AccountInfo& accountInfo() { return AccountInfo::instance(); }
    static CounterInfo& counterInfo() { return CounterInfo::instance(); }
    static DeviceInfo& deviceInfo() { return DeviceInfo::instance(); }

    /// Writes UserInfo, TaskInfo, SettingInfo, AccountInfo and CounterInfo into the store, in
    /// this order, without flushing. DeviceInfo is saved by its writers.
    static void SaveAll();
    /// SaveAll, then hands the store to its durable write.
    static void SaveAllAndFlush();
};
