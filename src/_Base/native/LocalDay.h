#pragma once

#include <cstdint>

namespace date {
class time_zone;
}

namespace BaseFramework {

/// The machine's local time zone: $TZ when it names a known zone, else the system's zone, else
/// UTC (logged once).
const date::time_zone* LocalTimeZone();

/// UTC milliseconds since the Unix epoch of `hour`:00:00 local time on the local date of
/// `nowUtcMs` plus `addDay` days, in `zone` (the local zone when null). A local time skipped by a
/// daylight-saving change reads as the instant the change happens; a repeated one as its first
/// occurrence.
int64_t LocalDayHourToUtcMillis(int64_t nowUtcMs, int addDay, int hour,
                                const date::time_zone* zone = nullptr);

}  // namespace BaseFramework
