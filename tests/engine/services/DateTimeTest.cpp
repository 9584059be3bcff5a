/*
 * Checks the DateTime type: building it from parts, tick arithmetic at the ends of its range, the
 * Unix, ISO 8601 and RFC 1123 forms, custom formats and storage in JSON records. Results for local
 * values depend on the TZ variable, so tests that need a zone pin it with a ZoneGuard before they
 * convert anything. The At helper builds the expected values, in UTC unless a kind is given. The
 * test of the current time starts an App with a fixed wall clock instead of reading the machine's.
 */
#include "engine/services/time/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/App.h"

using namespace engine;

namespace {

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* tz) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may stop being valid once the variable changes.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
    }
    ~ZoneGuard() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }

  private:
    // Empty means that TZ was not set at all, which is different from being set to an empty
    // string; the destructor then unsets it again.
    std::optional<std::string> old_;
};

// The result of FromParts is dereferenced without a check, so the parts must form a real date.
// Tests of invalid dates call FromParts directly.
DateTime At(int y, int mo, int d, int h, int mi, int s, DateTimeKind k = DateTimeKind::Utc) {
    return *DateTime::FromParts(y, mo, d, h, mi, s, 0, k);
}

TEST(DateTime, PartsAndTicksAgree) {
    EXPECT_EQ(DateTime::MinValue().ticks(), 0);
    EXPECT_EQ(DateTime::MinValue().Year(), 1);
    EXPECT_EQ(DateTime::UnixEpoch(), At(1970, 1, 1, 0, 0, 0));
    // Two seconds before the end of a leap day. The day of the year is 31 + 29 = 60, and adding 2
    // seconds must carry through minute, hour, day and month to 1 March.
    auto t = At(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.DayOfWeek(), 4);  // a Thursday
    EXPECT_EQ(t.DayOfYear(), 60);
    EXPECT_EQ(t.AddSeconds(2).Day(), 1);
    // 2023 has no 29 February, hours end at 23 and years start at 1; FromParts reports these by an
    // empty result and does not roll over into the next day or month.
    EXPECT_FALSE(DateTime::FromParts(2023, 2, 29));
    EXPECT_FALSE(DateTime::FromParts(2023, 1, 1, 24));
    EXPECT_FALSE(DateTime::FromParts(0, 1, 1));
    EXPECT_EQ(DateTime::MinValue().AddDays(-1), DateTime::MinValue());  // stops at the end
    // Adding INT64_MAX ticks to the maximum would overflow a 64-bit sum, so the result has to be
    // held at the limit.
    EXPECT_EQ(DateTime::MaxValue().AddTicks(INT64_MAX), DateTime::MaxValue());
}

TEST(DateTime, UnixForms) {
    EXPECT_EQ(At(1970, 1, 1, 0, 0, 1).ToUnixMilliseconds(), 1000);
    EXPECT_EQ(DateTime::FromUnixSeconds(1'797'000'000).ToUnixSeconds(), 1'797'000'000);
    // One millisecond before the epoch must stay -1. Rounding toward zero on the way would give 0.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1).ToUnixMilliseconds(), -1);
    ZoneGuard tz("Asia/Shanghai");
    // A local value is an instant of local wall-clock time.
    EXPECT_EQ(At(1970, 1, 1, 8, 0, 0, DateTimeKind::Local).ToUnixSeconds(), 0);
}

TEST(DateTime, Iso8601RoundTripsTheMinimumUtcAndLocalValues) {
    ZoneGuard tz("Asia/Shanghai");
    struct Case {
        DateTime value;
        const char* text;
    };
    // The ending carries the kind: Z for UTC, an offset for local, nothing for unspecified. A tick
    // is 100 ns, so 1,234,500 ticks are 0.12345 s, written without trailing zeros, and a single
    // tick needs seven digits.
    const Case cases[] = {
        {DateTime::MinValue(), "0001-01-01T00:00:00"},
        {At(2026, 12, 17, 8, 30, 0).AddTicks(1'234'500), "2026-12-17T08:30:00.12345Z"},
        {At(2026, 12, 17, 16, 30, 0, DateTimeKind::Local), "2026-12-17T16:30:00+08:00"},
        {At(2026, 12, 17, 16, 30, 0, DateTimeKind::Unspecified).AddTicks(1),
         "2026-12-17T16:30:00.0000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToIso8601(), c.text);
        auto back = DateTime::ParseIso8601(c.text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->ticks(), c.value.ticks()) << c.text;
        EXPECT_EQ(back->kind(), c.value.kind()) << c.text;
    }
    // The minimum as a local value (local mean time carries odd seconds) still comes back exact.
    auto minLocal = DateTime::MinValue().SpecifyKind(DateTimeKind::Local);
    auto back = DateTime::ParseIso8601(minLocal.ToIso8601());
    ASSERT_TRUE(back) << minLocal.ToIso8601();
    EXPECT_EQ(back->ticks(), 0);
    EXPECT_EQ(back->kind(), DateTimeKind::Local);
    // Another zone's offset is converted to local time.
    auto other = DateTime::ParseIso8601("2026-12-17T08:30:00-02:00");
    // 08:30 at -02:00 is 10:30 UTC, which is 18:30 in Shanghai. The offset from the text is not
    // kept; what remains is a local value for the same instant.
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind(), DateTimeKind::Local);
    EXPECT_EQ(other->Format("yyyy-MM-dd HH:mm:ss"), "2026-12-17 18:30:00");
}

TEST(DateTime, Iso8601RejectsMalformedText) {
    // Covers a month, a day, an hour and an offset out of range, text after the Z, another field
    // order, and a decimal point without digits.
    for (const char* bad : {"", "2026-13-01T00:00:00", "2026-02-30", "2026-12-17T25:00:00",
                            "2026-12-17T08:30:00+99:00", "2026-12-17T08:30:00Zjunk", "17/12/2026",
                            "2026-12-17T08:30:00."}) {
        EXPECT_FALSE(DateTime::ParseIso8601(bad)) << bad;
    }
}

TEST(DateTime, Rfc1123ReadUnderShanghaiGivesLocalAfternoon) {
    ZoneGuard tz("Asia/Shanghai");
    auto utc = DateTime::ParseRfc1123("Thu, 17 Dec 2026 08:30:00 GMT");
    ASSERT_TRUE(utc) << utc.error();
    EXPECT_EQ(utc->kind(), DateTimeKind::Utc);
    auto local = utc->ToLocalTime();
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
    EXPECT_EQ(local, At(2026, 12, 17, 16, 30, 0, DateTimeKind::Local));
    EXPECT_EQ(local.ToUniversalTime().ToRfc1123(), "Thu, 17 Dec 2026 08:30:00 GMT");
    // These name the same instant as 08:30 GMT: 16:30 less 8 hours, and 23:30 on the 16th plus 9
    // hours, which crosses midnight. The weekday goes with the date as written, hence Wed in the
    // last one. Letter case does not matter.
    for (const char* same : {"Thu, 17 Dec 2026 16:30:00 +0800", "Thu, 17 Dec 2026 16:30:00 +08:00",
                             "Thu, 17 Dec 2026 16:30:00 +8:00", "thu, 17 dec 2026 08:30:00 utc",
                             "Wed, 16 Dec 2026 23:30:00 -0900"}) {
        auto r = DateTime::ParseRfc1123(same);
        ASSERT_TRUE(r) << same << ": " << r.error();
        EXPECT_EQ(*r, *utc) << same;
    }
    // The form is exact: a garbled header is refused, not read as some other time.
    for (const char* bad :
         {"17 Dec 2026 08:30:00 GMT", "Thu, 17 Foo 2026 08:30:00 GMT",
          "Thu, 17 Dec 2026 08:30:00 PST", "Thu, 32 Dec 2026 08:30:00 GMT", "",
          "Fri, 17 Dec 2026 08:30:00 GMT", "Thursday, 17 Dec 2026 08:30:00 GMT",
          "Thu,  17 Dec 2026 08:30:00 GMT", " Thu, 17 Dec 2026 08:30:00 GMT",
          "Thu, 17 Dec 2026 08:30:00 GMT ", "Thu, 7 Dec 2026 08:30:00 GMT",
          "Thu, 17 Dec 2026 8:30:00 GMT", "Thu, 17 Dec 2026 08:30 GMT",
          "Thu, 17 Dec 2026 16:30:00 +08", "Thu, 17 Dec 2026 16:30:00 +1500",
          "Thu, 17 Dec 2026 16:30:00 +0860", "Thu, 17 Dec 2026 16:30:00 +0800 GMT", "Thu"}) {
        // Even a wrong weekday is refused: 17 December 2026 is a Thursday, so "Fri" contradicts
        // the date. Offsets need their minutes, which is why "+08" fails while "+8:00" above
        // passes.
        EXPECT_FALSE(DateTime::ParseRfc1123(bad)) << bad;
    }
}

TEST(DateTime, DaylightSavingZonesConvertBothWays) {
    // Berlin is two hours ahead of UTC in July and one in January, so the offset has to be looked
    // up for the date being converted and not for today.
    ZoneGuard tz("Europe/Berlin");
    auto summer = At(2026, 7, 1, 10, 0, 0).ToLocalTime();
    EXPECT_EQ(summer.Hour(), 12);
    EXPECT_EQ(summer.ToIso8601(), "2026-07-01T12:00:00+02:00");
    auto winter = At(2026, 1, 1, 10, 0, 0).ToLocalTime();
    EXPECT_EQ(winter.Hour(), 11);
    EXPECT_EQ(winter.ToUniversalTime().Hour(), 10);
    EXPECT_EQ(LocalZoneName(), "Europe/Berlin");
}

TEST(DateTime, NowFollowsTheApplicationsWallClock) {
    ZoneGuard tz("UTC");
    App app{AppConfig{.wallClockStartMs = 1'797'000'000'000}};
    EXPECT_EQ(DateTime::UtcNow().ToUnixMilliseconds(), 1'797'000'000'000);
    // Moves the application's clock by 90 seconds without sleeping: 1,797,000,000 + 90 is the
    // value expected next.
    app.clock().AdvanceReal(90);
    EXPECT_EQ(DateTime::Now().ToUnixSeconds(), 1'797'000'090);
    // The kind stays Local even though the zone is UTC and the two clocks read the same.
    EXPECT_EQ(DateTime::Now().kind(), DateTimeKind::Local);
}

TEST(DateTime, CustomFormats) {
    // 1,230,000 ticks are 0.123 s. The fff form prints those three digits, and FFFFFFF drops the
    // trailing zeros of 1230000.
    auto t = At(2026, 3, 5, 21, 7, 9).AddTicks(1'230'000);
    EXPECT_EQ(t.Format("yyyy-MM-dd HH:mm:ss"), "2026-03-05 21:07:09");
    // Single letters print without leading zeros, and h counts in twelve hours, so 21 becomes 9
    // with PM.
    EXPECT_EQ(t.Format("d/M/yy h:m:s tt"), "5/3/26 9:7:9 PM");
    // Quoted text and a letter behind a backslash are copied literally; without them the h would
    // be read as an hour field.
    EXPECT_EQ(t.Format("dddd, MMMM dd 'at' HH\\h fff"), "Thursday, March 05 at 21h 123");
    EXPECT_EQ(t.Format("ss.FFFFFFF K"), "09.123 Z");
}

TEST(DateTime, StoredInRecordsAsIsoText) {
    struct TimeRecord {
        DateTime lastQuitNetTime;
        ENGINE_JSON_FIELDS(TimeRecord, lastQuitNetTime)
    };
    // A record that was never filled in stores the minimum value, so readers can meet year 1 in
    // saved data.
    EXPECT_EQ(json::Write(TimeRecord{}), R"({"lastQuitNetTime":"0001-01-01T00:00:00"})");
    auto r = json::Read<TimeRecord>(R"({"lastQuitNetTime":"2026-12-17T08:30:00Z"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lastQuitNetTime, At(2026, 12, 17, 8, 30, 0));
    auto bad = json::Read<TimeRecord>(R"({"lastQuitNetTime":"yesterday"})");
    ASSERT_FALSE(bad);
    // The error must name the JSON path, so that a bad value can be found inside a larger record.
    EXPECT_NE(bad.error().find("$.lastQuitNetTime"), std::string::npos);
}

}  // namespace
