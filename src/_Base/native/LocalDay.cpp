#include "_Base/native/LocalDay.h"

#include <date/tz.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "_Base/log/Log.h"

namespace BaseFramework {

const date::time_zone* LocalTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name(tz[0] == ':' ? tz + 1 : tz);
        try {
            return date::locate_zone(name);
        } catch (const std::exception&) {
            // Not a zone name (a POSIX rule string, say): the system's zone below.
        }
    }
    try {
        return date::current_zone();
    } catch (const std::exception& e) {
        static std::once_flag warned;
        std::call_once(
            warned, [&] { Log::W("LocalDay", "no local time zone ({0}); using UTC", e.what()); });
    }
    try {
        return date::locate_zone("UTC");
    } catch (const std::exception&) {
        return nullptr;
    }
}

int64_t LocalDayHourToUtcMillis(int64_t nowUtcMs, int addDay, int hour,
                                const date::time_zone* zone) {
    using namespace std::chrono;
    if (!zone) zone = LocalTimeZone();
    const sys_time<milliseconds> now{milliseconds(nowUtcMs)};
    if (!zone) {
        // Without any zone database the local day is the UTC day.
        auto day = floor<date::days>(now) + date::days(addDay) + hours(hour);
        return duration_cast<milliseconds>(day.time_since_epoch()).count();
    }
    const auto local = zone->to_local(now);
    const auto target = floor<date::days>(local) + date::days(addDay) + hours(hour);
    const auto info = zone->get_info(target);
    sys_time<seconds> utc;
    if (info.result == date::local_info::nonexistent) {
        // Inside a gap the clocks jumped over: the moment of the jump.
        utc = info.second.begin;
    } else {
        utc = zone->to_sys(target, date::choose::earliest);
    }
    return duration_cast<milliseconds>(utc.time_since_epoch()).count();
}

}  // namespace BaseFramework
