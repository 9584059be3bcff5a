/*
 * Answers calendar-day and epoch-millisecond questions by comparing or subtracting tick counts.
 */
#include "session/time/DateUtil.h"

namespace session {

bool DateUtil::IsToday(const engine::DateTime& des, std::optional<engine::DateTime> res) {
    engine::DateTime other = res ? *res : engine::DateTime::Now();
    return des.Date().ticks() == other.Date().ticks();
}

int64_t DateUtil::CurrentTimeMillis(std::optional<engine::DateTime> dateTime, bool useUtc) {
    engine::DateTime t = engine::DateTime::UtcNow();
    // Without `useUtc` a local value's wall-clock ticks count as they stand: 08:00 at +08:00 is
    // not turned into 00:00.
    if (dateTime) t = useUtc ? dateTime->ToUniversalTime() : *dateTime;
    return (t.ticks() - defaultDateTime.ticks()) / engine::DateTime::kTicksPerMillisecond;
}

}  // namespace session
