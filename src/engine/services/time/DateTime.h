#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/common/Result.h"
#include "engine/services/json/Json.h"

namespace engine {

enum class DateTimeKind { Unspecified, Utc, Local };

/// A span of date-time ticks (100 ns).
using TickSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// A calendar date and time: ticks of 100 ns since 0001-01-01 00:00:00, and a kind that says
/// whether the wall clock is UTC, the local zone's, or unspecified.
///
/// What holds:
/// - The range is 0001-01-01 00:00:00 (MinValue, the "never" of stored records) to
///   9999-12-31 23:59:59.9999999. Arithmetic past either end stops at the end instead of failing.
/// - Comparison looks at the ticks only, not the kind.
/// - ToLocalTime treats Unspecified as UTC and ToUniversalTime treats it as local; the Unix forms
///   are instants (a Local or Unspecified value is taken as local wall-clock time).
/// - Local rules come from the system's time-zone database; the zone is `TZ` when set (an IANA
///   name such as Asia/Shanghai), else the system's, else UTC.
/// - ISO 8601 text is "yyyy-MM-ddTHH:mm:ss", then the fraction of a second when there is one
///   (up to 7 digits, trailing zeros dropped), then "Z" for UTC, the local offset ("+08:00") for
///   Local, nothing for Unspecified; reading gives back the same ticks and kind.
/// - Reading never throws: malformed text is an error value.
class DateTime {
  public:
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    /// MinValue, Unspecified.
    constexpr DateTime() = default;
    /// Ticks outside the range are clamped to it.
    constexpr explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
        : ticks_(ticks < 0 ? 0 : (ticks > kMaxTicks ? kMaxTicks : ticks)), kind_(kind) {}

    /// A date and time from its parts; none when a part is out of range (30 February, hour 24).
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0,
                                             int minute = 0, int second = 0, int millisecond = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static constexpr DateTime MaxValue() { return DateTime(kMaxTicks); }
    /// 1970-01-01 00:00:00 UTC.
    static constexpr DateTime UnixEpoch() { return DateTime(kUnixEpochTicks, DateTimeKind::Utc); }

    /// The wall clock (the application's clock when one exists, so virtual runs control it).
    static DateTime UtcNow();
    static DateTime Now();
    static DateTime Today() { return Now().Date(); }

    static DateTime FromUnixSeconds(std::int64_t seconds);
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);
    /// Whole seconds / milliseconds since the Unix epoch, toward zero.
    std::int64_t ToUnixSeconds() const;
    std::int64_t ToUnixMilliseconds() const;

    constexpr std::int64_t ticks() const { return ticks_; }
    constexpr DateTimeKind kind() const { return kind_; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
    /// 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const { return static_cast<int>((ticks_ / kTicksPerDay + 1) % 7); }
    int DayOfYear() const;
    /// Midnight of the same day, same kind.
    DateTime Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_); }
    TickSpan TimeOfDay() const { return TickSpan(ticks_ % kTicksPerDay); }

    DateTime AddTicks(std::int64_t ticks) const;
    DateTime Add(TickSpan span) const { return AddTicks(span.count()); }
    DateTime AddMilliseconds(double ms) const;
    DateTime AddSeconds(double s) const { return AddMilliseconds(s * 1000.0); }
    DateTime AddMinutes(double m) const { return AddMilliseconds(m * 60'000.0); }
    DateTime AddHours(double h) const { return AddMilliseconds(h * 3'600'000.0); }
    DateTime AddDays(double d) const { return AddMilliseconds(d * 86'400'000.0); }

    DateTime SpecifyKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;
    /// Offset from UTC of this value's wall clock: zero for UTC, the local zone's offset at
    /// that moment otherwise.
    std::chrono::seconds UtcOffset() const;

    std::string ToIso8601() const;
    static Result<DateTime> ParseIso8601(std::string_view text);
    /// "Thu, 17 Dec 2026 08:30:00 GMT" of this wall clock as it is (convert first for UTC).
    std::string ToRfc1123() const;
    /// Reads the RFC 1123 form ("GMT", "UTC" or a numeric zone such as "+0800"); the result is
    /// UTC.
    static Result<DateTime> ParseRfc1123(std::string_view text);
    /// Reads ISO 8601, RFC 1123, or "yyyy-MM-dd HH:mm:ss" / "yyyy/MM/dd HH:mm:ss".
    static Result<DateTime> Parse(std::string_view text);

    /// Custom format in the usual pattern letters: yyyy yy MM M MMM MMMM dd d ddd dddd HH H hh h
    /// mm m ss s f..fffffff F..FFFFFFF tt zzz zz z K, with quoted ('..' "..") and \-escaped
    /// literals; month and day names in English.
    std::string Format(std::string_view pattern) const;

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }
    friend constexpr TickSpan operator-(DateTime a, DateTime b) {
        return TickSpan(a.ticks_ - b.ticks_);
    }

  private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

/// The local zone's IANA name ("Asia/Shanghai"; "UTC" when none can be found).
std::string LocalZoneName();
/// The local zone's standard offset from UTC now (daylight saving time not counted).
std::chrono::seconds LocalStandardOffset();

namespace json {
template <>
struct Adapter<DateTime> {
    static void Write(Value& out, const DateTime& v) { out = v.ToIso8601(); }
    static Status Read(const Value& in, DateTime& out) {
        if (!in.is_string())
            return Error{std::string("expected a date text, got ") + in.type_name()};
        auto r = DateTime::ParseIso8601(in.get_ref<const std::string&>());
        if (!r) return Error{r.error()};
        out = *r;
        return {};
    }
};
}  // namespace json

}  // namespace engine
