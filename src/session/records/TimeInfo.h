#pragma once

#include "engine/services/time/DateTime.h"
#include "session/store/PlayerDataInfo.h"

namespace session {

/// Time stamps taken from network time. The minimum date-time (year 1) means "never".
class TimeInfo : public PlayerDataInfo<TimeInfo> {
  public:
    static constexpr const char* kKey = "TimeInfo";

    /// The day of the last new-day refresh.
    engine::DateTime lastLoginNetTime;
    /// Network time when the app was last paused or left: the start of an offline reward.
    engine::DateTime lastQuitNetTime;
    engine::DateTime lastSignNetTime;

    ENGINE_JSON_FIELDS(TimeInfo, lastLoginNetTime, lastQuitNetTime, lastSignNetTime)
};

}  // namespace session
