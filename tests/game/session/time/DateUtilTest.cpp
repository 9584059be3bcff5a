/*
 * Checks calendar-day comparison, conversion to Unix milliseconds and the stored form of the
 * player's time record. Results that depend on the zone are pinned by setting the time zone, and
 * the device clock where it matters, inside the test. The last test saves through one app and
 * reads back through a second one on the same data directory.
 */
#include "session/time/DateUtil.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"
#include "session/records/PlayerData.h"
#include "support/TestKit.h"

using session::DateUtil;
using session::PlayerData;
using session::TimeInfo;

namespace {

using engine::DateTime;
using engine::DateTimeKind;

// Dereferences the result unchecked, so the parts must name a real date. The time is local unless
// a kind is given.
DateTime At(int y, int mo, int d, int h, int mi, int s, DateTimeKind kind = DateTimeKind::Local) {
    return *DateTime::FromParts(y, mo, d, h, mi, s, 0, kind);
}

TEST(DateUtilTest, IsTodayComparesCalendarDatesOnly) {
    EXPECT_FALSE(DateUtil::IsToday(At(2026, 12, 17, 23, 59, 59), At(2026, 12, 18, 0, 0, 0)));
    EXPECT_TRUE(DateUtil::IsToday(At(2026, 12, 17, 0, 0, 0), At(2026, 12, 17, 23, 59, 59)));
    EXPECT_FALSE(DateUtil::IsToday(At(2025, 12, 17, 12, 0, 0), At(2026, 12, 17, 12, 0, 0)));
    EXPECT_FALSE(DateUtil::IsToday(DateTime::MinValue(), At(2026, 1, 1, 0, 0, 0)));
}

TEST(DateUtilTest, IsTodayWithoutASecondTimeUsesTheDeviceClock) {
    engine::App app;
    testkit::ScopedTz tz("Asia/Shanghai");
    // 2026-12-17 16:30:00 UTC is 2026-12-18 00:30 in Shanghai.
    app.clock().SetWallClockMs(
        DateTime(At(2026, 12, 17, 16, 30, 0, DateTimeKind::Utc)).ToUnixMilliseconds());
    EXPECT_TRUE(DateUtil::IsToday(At(2026, 12, 18, 9, 0, 0)));
    // The UTC date is still the 17th at this moment, so a comparison made in UTC would wrongly
    // accept this time.
    EXPECT_FALSE(DateUtil::IsToday(At(2026, 12, 17, 23, 0, 0)));
}

TEST(DateUtilTest, CurrentTimeMillis) {
    EXPECT_EQ(DateUtil::CurrentTimeMillis(At(1970, 1, 1, 0, 0, 1, DateTimeKind::Utc)), 1000);
    EXPECT_EQ(DateUtil::CurrentTimeMillis(At(1969, 12, 31, 23, 59, 59, DateTimeKind::Utc)), -1000);
    testkit::ScopedTz tz("Asia/Shanghai");
    DateTime local = At(1970, 1, 1, 8, 0, 1);
    EXPECT_EQ(DateUtil::CurrentTimeMillis(local, true), 1000);
    // Without conversion the wall clock is taken as if it were UTC: 08:00:01 gives 28,801,000 ms.
    // With conversion Shanghai's eight hours come off first, which leaves 1000.
    EXPECT_EQ(DateUtil::CurrentTimeMillis(local, false), 8 * 3600 * 1000 + 1000);
}

TEST(TimeInfoTest, DateTimesAreStoredAsIso8601AndReadBackExactly) {
    testkit::TempDir dir("eggidle-time");
    testkit::ScopedTz tz("Asia/Shanghai");
    {
        // The scope ends the first app before the second starts, so the values checked below must
        // have come from the data directory.
        engine::App app;
        engine::ServicesOptions o;
        o.dataDir = dir.str();
        o.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json";
        ASSERT_TRUE(engine::Services::Start(o).ok());
        TimeInfo& t = PlayerData::timeInfo();
        // The three fields cover the three written forms: a local time carries its offset, a UTC
        // time ends in Z, and the untouched minimum has no zone at all. The 250 ms are written as
        // .25, without the trailing zero.
        t.lastQuitNetTime = At(2026, 12, 17, 16, 30, 0).AddMilliseconds(250);
        t.lastLoginNetTime = At(2026, 12, 17, 8, 30, 0, DateTimeKind::Utc);
        t.Save();
        EXPECT_EQ(engine::Services::Prefs().GetString("TimeInfo", ""),
                  "{\"lastLoginNetTime\":\"2026-12-17T08:30:00Z\","
                  "\"lastQuitNetTime\":\"2026-12-17T16:30:00.25+08:00\","
                  "\"lastSignNetTime\":\"0001-01-01T00:00:00\"}");
        engine::Services::Shutdown();
    }
    engine::App app;
    engine::ServicesOptions o;
    o.dataDir = dir.str();
    o.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json";
    ASSERT_TRUE(engine::Services::Start(o).ok());
    const TimeInfo& t = PlayerData::timeInfo();
    EXPECT_EQ(t.lastQuitNetTime, At(2026, 12, 17, 16, 30, 0).AddMilliseconds(250));
    // The kind is checked on its own, since it must survive storage along with the moment.
    EXPECT_EQ(t.lastQuitNetTime.kind(), DateTimeKind::Local);
    EXPECT_EQ(t.lastLoginNetTime.kind(), DateTimeKind::Utc);
    EXPECT_EQ(t.lastSignNetTime, DateTime::MinValue());
}

}  // namespace
