#include <date/tz.h>
#include <gtest/gtest.h>

#include "_Base/native/LocalDay.h"
#include "_Base/native/SystemInfoUtil.h"

using BaseFramework::LocalDayHourToUtcMillis;
using BaseFramework::SystemInfoUtil;

TEST(SystemInfoUtil, BlurNeedsANewAdrenoOrEnoughMemory) {
    struct Case {
        const char* name;
        int memory;
        bool blur;
    } cases[] = {
        {"Adreno (TM) 506", 512, true},
        {"Adreno (TM) 405", 4096, false},
        {"Adreno (TM) 500", 0, true},
        {"Mali-G72 MP3", 2048, true},
        {"Mali-G72 MP3", 1023, false},
        {"PowerVR Rogue GE8320", 1024, true},
        // An Adreno name without a model number falls back to the memory rule.
        {"Adreno (TM) 6xx", 2048, true},
        {"Adreno", 512, false},
        {"  Adreno  (TM)   640  ", 0, true},
        {"", 8192, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemInfoUtil::IsGpuSupportBlur(c.name, c.memory), c.blur)
            << c.name << " " << c.memory;
}

namespace {

int64_t Utc(int y, unsigned m, unsigned d, int h, int min = 0) {
    using namespace std::chrono;
    auto t =
        date::sys_days(date::year(y) / date::month(m) / date::day(d)) + hours(h) + minutes(min);
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

TEST(LocalDay, NotificationDaysFollowTheLocalCalendar) {
    const date::time_zone* berlin = date::locate_zone("Europe/Berlin");
    const date::time_zone* shanghai = date::locate_zone("Asia/Shanghai");
    struct Case {
        const date::time_zone* zone;
        int64_t now;
        int addDay, hour;
        int64_t expect;
    } cases[] = {
        // 31 March 21:00 local, one day on at 20:00: 1 April 20:00 local.
        {shanghai, Utc(2025, 3, 31, 13), 1, 20, Utc(2025, 4, 1, 12)},
        {berlin, Utc(2025, 3, 31, 19), 1, 20, Utc(2025, 4, 1, 18)},
        // Across the spring change (31 March 2024 in Berlin): 23 hours later, not 24.
        {berlin, Utc(2024, 3, 29, 20), 1, 20, Utc(2024, 3, 30, 19)},
        {berlin, Utc(2024, 3, 30, 20), 1, 20, Utc(2024, 3, 31, 18)},
        // Shortly after local midnight the local date is already the next day.
        {shanghai, Utc(2025, 3, 31, 16, 30), 0, 8, Utc(2025, 4, 1, 0)},
        // A local hour the clocks skip reads as the moment of the jump.
        {berlin, Utc(2024, 3, 30, 12), 1, 2, Utc(2024, 3, 31, 1)},
        // Today, earlier than now: still today's date.
        {shanghai, Utc(2025, 3, 31, 13), 0, 9, Utc(2025, 3, 31, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalDayHourToUtcMillis(c.now, c.addDay, c.hour, c.zone), c.expect)
            << c.zone->name() << " " << c.now;
}
