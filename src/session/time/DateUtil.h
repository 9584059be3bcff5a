#pragma once

#include <cstdint>
#include <optional>

#include "engine/services/time/DateTime.h"

namespace session {

/// Calendar-day comparisons and epoch milliseconds.
class DateUtil {
  public:
    static constexpr const char* defaultDateFormat = "yyyy-MM-dd HH:mm:ss";
    /// 1970-01-01 00:00:00 UTC.
    static constexpr engine::DateTime defaultDateTime = engine::DateTime::UnixEpoch();

    /// Whether both fall on the same calendar date (time of day ignored); without `res` the
    /// device's current local time is used.
    static bool IsToday(const engine::DateTime& des,
                        std::optional<engine::DateTime> res = std::nullopt);
    /// Milliseconds from defaultDateTime to `dateTime` (converted to UTC first when `useUtc`),
    /// or to the current UTC time when absent; whole milliseconds toward zero.
    static int64_t CurrentTimeMillis(std::optional<engine::DateTime> dateTime = std::nullopt,
                                     bool useUtc = false);
};

}  // namespace session
