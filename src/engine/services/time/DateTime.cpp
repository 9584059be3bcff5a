/*
 * Turns counts of ticks into calendar parts, clock readings, zone conversions and text, and parses
 * text back. Ticks count from 1 January of year 1, and kind_ says whether they are UTC, local
 * wall-clock time or unspecified, which decides how conversions treat them. Offsets come from a
 * cached zone behind a mutex, resolved again when the TZ environment variable changes; when no
 * zone can be found the offset is zero. The parsers walk a Cursor over the text, build the value
 * through FromParts and return an error for input they reject, while the text writers go through
 * Format.
 */
#include "engine/services/time/DateTime.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/core/App.h"
#include "engine/services/common/ServiceLog.h"

namespace engine {

namespace {

// Sunday comes first because DayOfWeek() indexes this table directly. The first three letters of
// each name also serve as its short form, for reading and for writing.
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The day on which tick 0 falls. FromParts and Ymd both count from it, so they stay inverse to
// each other.
const date::sys_days kDayZero = date::sys_days{date::year{1} / 1 / 1};

date::year_month_day Ymd(std::int64_t ticks) {
    // The integer division drops the time of day, leaving whole days since kDayZero.
    return date::year_month_day{kDayZero + date::days{ticks / DateTime::kTicksPerDay}};
}

// ---- the local zone ----------------------------------------------------------------------

struct ZoneCache {
    std::mutex mutex;
    // Needed beside the other fields because an empty tz with a null zone is also a valid resolved
    // state.
    bool resolved = false;
    std::string tz;                         // the TZ value the zone was resolved for
    const date::time_zone* zone = nullptr;  // null: UTC
};

ZoneCache& Cache() {
    static ZoneCache cache;
    return cache;
}

// Tries the zone named by TZ, then the system's zone, then "UTC" from the zone database, and
// returns null when even that is absent. Callers read null as an offset of zero.
const date::time_zone* Resolve(const std::string& tz) {
    std::string name = tz;
    // POSIX allows a leading colon in TZ, so ":Europe/Berlin" is looked up as "Europe/Berlin".
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    if (!name.empty()) {
        try {
            return date::locate_zone(name);
        } catch (const std::exception& e) {
            ServiceLog(LogType::Warning,
                       "[DateTime] TZ='" + tz + "' is not a known zone; using the system's");
        }
    }
    try {
        return date::current_zone();
    } catch (const std::exception& e) {
        ServiceLog(LogType::Warning, std::string("[DateTime] no local time zone found (") +
                                         e.what() + "); using UTC");
    }
    try {
        return date::locate_zone("UTC");
    } catch (...) {
        return nullptr;
    }
}

const date::time_zone* LocalZone() {
    // TZ is read on every call, so a change takes effect at the next conversion; the costly lookup
    // runs only when the text differs from the cached one.
    const char* env = std::getenv("TZ");
    std::string tz = env ? env : "";
    auto& c = Cache();
    // Held during Resolve too, so threads that arrive together wait for one lookup instead of each
    // making their own.
    std::lock_guard lock(c.mutex);
    if (!c.resolved || c.tz != tz) {
        c.zone = Resolve(tz);
        c.tz = tz;
        c.resolved = true;
    }
    return c.zone;
}

std::chrono::seconds SecondsOfTicks(std::int64_t ticks) {
    // Rounds down, also before 1970, where plain division would round toward zero. One tick before
    // the epoch gives quotient 0 and remainder -1, and the comparison subtracts 1, so the result
    // is second -1.
    return std::chrono::seconds(
        (ticks - DateTime::kUnixEpochTicks) / DateTime::kTicksPerSecond -
        ((ticks - DateTime::kUnixEpochTicks) % DateTime::kTicksPerSecond < 0));
}

// Offset of the local zone at a UTC moment.
std::chrono::seconds OffsetAtUtc(std::int64_t utcTicks) {
    const auto* zone = LocalZone();
    if (!zone) return std::chrono::seconds(0);
    try {
        return zone->get_info(date::sys_seconds(SecondsOfTicks(utcTicks))).offset;
    } catch (...) {
        return std::chrono::seconds(0);
    }
}

// Offset of the local zone at a local wall-clock time. A time that occurs twice (the hour after
// daylight saving ends) or never (the hour skipped when it starts) takes the standard offset.
std::chrono::seconds OffsetAtLocal(std::int64_t localTicks) {
    const auto* zone = LocalZone();
    if (!zone) return std::chrono::seconds(0);
    try {
        auto info = zone->get_info(date::local_seconds(SecondsOfTicks(localTicks)));
        if (info.result == date::local_info::unique) return info.first.offset;
        // When clocks go back, first is the daylight period with a nonzero save, so second is
        // taken. When they go forward, first is the standard period with a save of zero and is
        // taken itself.
        return info.first.save == std::chrono::minutes(0) ? info.first.offset : info.second.offset;
    } catch (...) {
        return std::chrono::seconds(0);
    }
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum can overflow only when both operands have the same sign, so the sign of b tells which
    // end of the range was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? DateTime::kMaxTicks : 0;
    return r;
}

// ---- small parsing helpers ---------------------------------------------------------------

struct Cursor {
    // Only a view, so the text must outlive the cursor.
    std::string_view s;
    std::size_t i = 0;
    bool done() const { return i >= s.size(); }
    // The '\0' at the end lets eat and the callers test the next character without checking the
    // length first.
    char peek() const { return done() ? '\0' : s[i]; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    // Exactly `n` digits.
    bool digits(int n, int& out) {
        // A failed read does not rewind: digits already taken stay consumed, so the caller must
        // give up or reset i.
        out = 0;
        for (int k = 0; k < n; ++k) {
            // The cast matters because isdigit is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            if (done() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            out = out * 10 + (s[i++] - '0');
        }
        return true;
    }
    // One to `max` digits.
    bool someDigits(int max, int& out, int* count = nullptr) {
        // Stops quietly at max digits and leaves further ones in place, so the caller's next eat
        // or done check is what rejects a number that is too long.
        out = 0;
        int k = 0;
        while (k < max && !done() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            out = out * 10 + (s[i++] - '0');
            ++k;
        }
        if (count) *count = k;
        return k > 0;
    }
    void spaces() {
        while (peek() == ' ') ++i;
    }
    std::string_view word() {
        std::size_t start = i;
        while (!done() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
        return s.substr(start, i - start);
    }
};

bool SameLetters(std::string_view a, std::string_view b) {
    // Lengths must match, so a cut-off name such as "Mo" is not taken for "Mon".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The month (1-12) and the day of the week (0 Sunday) of three-letter English names, any case;
// 0 and -1 for anything else.
int MonthFromShortName(std::string_view w) {
    for (int m = 0; m < 12; ++m)
        if (SameLetters(w, std::string_view(kMonthNames[m]).substr(0, 3))) return m + 1;
    return 0;
}

int DayFromShortName(std::string_view w) {
    for (int d = 0; d < 7; ++d)
        if (SameLetters(w, std::string_view(kDayNames[d]).substr(0, 3))) return d;
    return -1;
}

// Parses "±HH:mm", "±HHmm" or "±HH" into seconds east of UTC.
bool ParseOffset(Cursor& c, std::int64_t& seconds) {
    // Zero stands for no sign at all, which makes the text no offset.
    int sign = c.eat('+') ? 1 : (c.eat('-') ? -1 : 0);
    if (!sign) return false;
    int h = 0, m = 0;
    if (!c.digits(2, h)) return false;
    if (c.eat(':')) {
        if (!c.digits(2, m)) return false;
    } else if (!c.done() && std::isdigit(static_cast<unsigned char>(c.peek()))) {
        if (!c.digits(2, m)) return false;
    }
    if (h > 14 || m > 59) return false;
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    seconds = sign * (h * 3600 + m * 60);
    return true;
}

std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The width counts digits only, without the sign, so -5 at width 3 becomes "-005". Longer numbers
// are not cut.
std::string Pad(long long v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return v < 0 ? "-" + s : s;
}

std::string OffsetText(std::chrono::seconds off, bool colon, bool minutes = true) {
    long long total = off.count() / 60;  // whole minutes, toward zero
    // The sign is taken after rounding to minutes, so an offset of -30 seconds prints as "+00:00".
    // For -12600 seconds the total is -210 minutes, which prints as "-03:30".
    char sign = total < 0 ? '-' : '+';
    if (total < 0) total = -total;
    std::string out(1, sign);
    out += Two(static_cast<int>(total / 60));
    if (minutes) {
        if (colon) out += ':';
        out += Two(static_cast<int>(total % 60));
    }
    return out;
}

}  // namespace

// ---- construction and parts --------------------------------------------------------------

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second, int millisecond, DateTimeKind kind) {
    if (year < 1 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                             date::day{static_cast<unsigned>(day)}};
    // ok() knows the month lengths and leap years: 29 February passes for 2024 and fails for 2023.
    if (month < 1 || month > 12 || day < 1 || !ymd.ok()) return std::nullopt;
    // 1 January of year 1 gives 0 here, so the tick count of a valid date is never negative.
    std::int64_t days = (date::sys_days{ymd} - kDayZero).count();
    return DateTime(days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                        second * kTicksPerSecond + millisecond * kTicksPerMillisecond,
                    kind);
}

int DateTime::Year() const {
    return static_cast<int>(Ymd(ticks_).year());
}
int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(Ymd(ticks_).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(Ymd(ticks_).day()));
}
int DateTime::DayOfYear() const {
    auto ymd = Ymd(ticks_);
    auto jan1 = date::sys_days{ymd.year() / 1 / 1};
    // The difference counts from zero, hence the 1: 1 February is 31 days after 1 January and
    // gives 32.
    return static_cast<int>((date::sys_days{ymd} - jan1).count()) + 1;
}

DateTime DateTime::AddTicks(std::int64_t t) const {
    // The kind is kept and no zone is consulted, so a local value moves along the wall clock even
    // across a daylight saving change.
    return DateTime(SaturatingAdd(ticks_, t), kind_);
}

DateTime DateTime::AddMilliseconds(double ms) const {
    double t = std::round(ms * static_cast<double>(kTicksPerMillisecond));
    // NaN fails both range tests below and would reach the integer cast, where its result is
    // undefined.
    if (!(t == t)) return *this;  // NaN
    // A shift as large as the whole range ends at its limit from any starting point. Testing
    // before the cast also keeps out doubles that do not fit in 64 bits.
    if (t >= static_cast<double>(kMaxTicks)) return DateTime(kMaxTicks, kind_);
    if (t <= -static_cast<double>(kMaxTicks)) return DateTime(0, kind_);
    return AddTicks(static_cast<std::int64_t>(t));
}

// ---- clocks and zones --------------------------------------------------------------------

DateTime DateTime::UtcNow() {
    // A running App supplies the time through its own clock, so dates follow whatever that clock
    // reports; the system clock serves code that runs without an App.
    std::int64_t ms;
    if (App* app = App::TryCurrent())
        ms = app->clock().wallClockMs();
    else
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
    return FromUnixMilliseconds(ms);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds) {
    // The limit is divided rather than the input multiplied, so the test itself cannot overflow.
    // Values outside the range stop at its first or last moment, marked as UTC.
    if (seconds > (kMaxTicks - kUnixEpochTicks) / kTicksPerSecond)
        return MaxValue().SpecifyKind(DateTimeKind::Utc);
    if (seconds < -kUnixEpochTicks / kTicksPerSecond) return DateTime(0, DateTimeKind::Utc);
    return DateTime(kUnixEpochTicks + seconds * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t ms) {
    if (ms > (kMaxTicks - kUnixEpochTicks) / kTicksPerMillisecond)
        return MaxValue().SpecifyKind(DateTimeKind::Utc);
    if (ms < -kUnixEpochTicks / kTicksPerMillisecond) return DateTime(0, DateTimeKind::Utc);
    return DateTime(kUnixEpochTicks + ms * kTicksPerMillisecond, DateTimeKind::Utc);
}

std::int64_t DateTime::ToUnixSeconds() const {
    // The division rounds toward zero, so half a second before the epoch gives 0, not -1.
    return (ToUniversalTime().ticks_ - kUnixEpochTicks) / kTicksPerSecond;
}

std::int64_t DateTime::ToUnixMilliseconds() const {
    return (ToUniversalTime().ticks_ - kUnixEpochTicks) / kTicksPerMillisecond;
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // An unspecified value is taken for UTC here but for local time in ToUniversalTime, so set the
    // kind before converting when the source is known.
    auto off = OffsetAtUtc(ticks_);
    return DateTime(SaturatingAdd(ticks_, off.count() * kTicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // In an hour that occurs twice the standard offset is assumed, so a moment from its daylight
    // pass does not survive a round trip: 00:30 UTC shown as 02:30 at +02:00 comes back as 01:30
    // UTC, using +01:00.
    auto off = OffsetAtLocal(ticks_);
    return DateTime(SaturatingAdd(ticks_, -off.count() * kTicksPerSecond), DateTimeKind::Utc);
}

std::chrono::seconds DateTime::UtcOffset() const {
    if (kind_ == DateTimeKind::Utc) return std::chrono::seconds(0);
    return OffsetAtLocal(ticks_);
}

std::string LocalZoneName() {
    const auto* zone = LocalZone();
    return zone ? std::string(zone->name()) : "UTC";
}

std::chrono::seconds LocalStandardOffset() {
    const auto* zone = LocalZone();
    if (!zone) return std::chrono::seconds(0);
    try {
        auto info = zone->get_info(date::sys_seconds(SecondsOfTicks(DateTime::UtcNow().ticks())));
        // The zone's offset includes any daylight saving, so the saving is taken off: +02:00 in
        // summer with one hour saved gives +01:00, the same as in winter.
        return info.offset - std::chrono::duration_cast<std::chrono::seconds>(info.save);
    } catch (...) {
        return std::chrono::seconds(0);
    }
}

// ---- ISO 8601 ----------------------------------------------------------------------------

std::string DateTime::ToIso8601() const {
    std::string out = Format("yyyy-MM-dd'T'HH:mm:ss");
    if (std::int64_t frac = ticks_ % kTicksPerSecond) {
        // Padding keeps the leading zeros that give the fraction its value. 5000000 ticks become
        // "5000000" and are trimmed to "5"; the trimming stops because the fraction is not zero.
        std::string f = Pad(frac, 7);
        while (f.back() == '0') f.pop_back();
        out += '.';
        out += f;
    }
    // An unspecified value gets no suffix, and ParseIso8601 reads a text without one back as
    // unspecified.
    if (kind_ == DateTimeKind::Utc)
        out += 'Z';
    else if (kind_ == DateTimeKind::Local)
        out += OffsetText(OffsetAtLocal(ticks_), true);
    return out;
}

namespace {

/// The start of a text in quotes, for error messages. Built by appending: GCC 12 at -O3 reports
/// a false overlap (-Wrestrict) for "'" + std::string(...).
std::string QuotedStart(std::string_view text) {
    std::string out;
    // Room for 64 characters and the two quotes. The cut keeps a very long input from filling the
    // error message.
    out.reserve(66);
    out.push_back('\'');
    out.append(text.substr(0, 64));
    out.push_back('\'');
    return out;
}

}  // namespace

Result<DateTime> DateTime::ParseIso8601(std::string_view text) {
    auto bad = [&](const char* why) {
        return Error{QuotedStart(text) + " is not an ISO 8601 date (" + why + ")"};
    };
    Cursor c{text};
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!c.digits(4, y) || !c.eat('-') || !c.digits(2, mo) || !c.eat('-') || !c.digits(2, d))
        return bad("date");
    std::int64_t frac = 0;
    // The time is optional; a bare date keeps the zeros set above and means midnight.
    if (c.eat('T') || c.eat(' ')) {
        if (!c.digits(2, h) || !c.eat(':') || !c.digits(2, mi)) return bad("time");
        if (c.eat(':') && !c.digits(2, s)) return bad("seconds");
        if (c.eat('.') || c.eat(',')) {
            int n = 0;
            // Digits after the seventh are consumed but not used, so a finer fraction is cut, not
            // rounded.
            for (; !c.done() && std::isdigit(static_cast<unsigned char>(c.peek())); ++n, ++c.i)
                if (n < 7) frac = frac * 10 + (c.peek() - '0');
            if (n == 0) return bad("fraction");
            // Scales short fractions to ticks: ".25" reads as 25 with n = 2, and five more factors
            // of ten make it 2500000.
            for (int k = n; k < 7; ++k) frac *= 10;
        }
    }
    auto base = FromParts(y, mo, d, h, mi, s, 0);
    if (!base) return bad("out of range");
    std::int64_t wall = base->ticks_ + frac;
    if (c.done()) return DateTime(wall, DateTimeKind::Unspecified);
    if (c.eat('Z') || c.eat('z')) {
        if (!c.done()) return bad("trailing text");
        return DateTime(wall, DateTimeKind::Utc);
    }
    std::int64_t off = 0;
    if (!ParseOffset(c, off) || !c.done()) return bad("zone");
    // A value written in this zone reads back to its own wall clock exactly (offsets of local
    // mean time carry seconds the text cannot); any other offset is converted.
    if (OffsetAtLocal(wall).count() / 60 == off / 60) return DateTime(wall, DateTimeKind::Local);
    // Goes through UTC to reach local time. With a local offset of +01:00, "12:00+05:00" becomes
    // 07:00 UTC and then 08:00 local.
    return DateTime(SaturatingAdd(wall, -off * kTicksPerSecond), DateTimeKind::Utc).ToLocalTime();
}

// ---- RFC 1123 ----------------------------------------------------------------------------

std::string DateTime::ToRfc1123() const {
    // Nothing is converted: the ticks are printed as they stand, followed by a literal GMT, so the
    // value is expected to be in UTC.
    return Format("ddd, dd MMM yyyy HH':'mm':'ss 'GMT'");
}

// The form is exact: "ddd, dd MMM yyyy HH:mm:ss " and a zone, every separator one character,
// nothing before or after, and the day name that of the date. A lenient reader would take a
// garbled header for a time far from the real one.
Result<DateTime> DateTime::ParseRfc1123(std::string_view text) {
    auto bad = [&](const char* why) {
        return Error{QuotedStart(text) + " is not an RFC 1123 date (" + why + ")"};
    };
    Cursor c{text};
    const int weekday = DayFromShortName(c.s.substr(0, 3));
    // The position must stay within the text, because substr on a string_view throws when it
    // starts past the end. The same bound is applied after the month name.
    c.i = std::min<std::size_t>(3, text.size());
    if (weekday < 0) return bad("day name");
    int d, y, h, mi, s;
    if (!c.eat(',') || !c.eat(' ') || !c.digits(2, d) || !c.eat(' ')) return bad("day");
    const int mo = MonthFromShortName(text.substr(c.i, 3));
    c.i = std::min(c.i + 3, text.size());
    if (!mo || !c.eat(' ')) return bad("month");
    if (!c.digits(4, y) || !c.eat(' ')) return bad("year");
    if (!c.digits(2, h) || !c.eat(':') || !c.digits(2, mi) || !c.eat(':') || !c.digits(2, s) ||
        !c.eat(' '))
        return bad("time");
    std::int64_t offMinutes = 0;
    if (c.peek() == '+' || c.peek() == '-') {
        // Sign, one or two digits of hours, an optional colon, two digits of minutes: "+0800",
        // "+08:00", "+8:00".
        const int sign = c.eat('+') ? 1 : (c.eat('-'), -1);
        // The length of the digit run tells how many belong to the hours: "+0800" has four and
        // "+08:00" two, so two are hours; "+8:00" has one and "+800" three, so one is.
        std::size_t run = 0;
        while (c.i + run < text.size() && std::isdigit(static_cast<unsigned char>(text[c.i + run])))
            ++run;
        int hours = 0, mins = 0;
        // Two digits of hours when the run of digits is two (a colon follows) or four.
        if (!c.digits(run == 2 || run == 4 ? 2 : 1, hours)) return bad("zone");
        c.eat(':');
        if (!c.digits(2, mins) || hours > 14 || mins > 59) return bad("zone");
        offMinutes = sign * (hours * 60 + mins);
    } else {
        auto zone = c.word();
        if (!SameLetters(zone, "GMT") && !SameLetters(zone, "UTC") && !SameLetters(zone, "UT") &&
            !SameLetters(zone, "Z"))
            return bad("zone");
    }
    if (!c.done()) return bad("trailing text");
    auto v = FromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
    if (!v) return bad("out of range");
    // Compared before the offset is applied, because the day name belongs to the date as written.
    // A Monday at 01:00 +0800 is still Sunday in UTC.
    if (v->DayOfWeek() != weekday) return bad("day name of another date");
    // Local time minus its offset is UTC, so 08:00 +0800 becomes 00:00. The result is UTC whatever
    // zone the text named.
    return DateTime(SaturatingAdd(v->ticks_, -offMinutes * kTicksPerMinute), DateTimeKind::Utc);
}

Result<DateTime> DateTime::Parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The stricter forms come first, and their error messages are dropped when they fail; a text
    // that no form fits gets the general message at the end.
    if (auto r = ParseIso8601(text)) return r;
    if (auto r = ParseRfc1123(text)) return r;
    Cursor c{text};
    int y, mo, d, h = 0, mi = 0, s = 0;
    // The third form is year first with slashes, where month, day and hour may have one digit:
    // "2024/3/5 7:05".
    if (c.digits(4, y) && c.eat('/') && c.someDigits(2, mo) && c.eat('/') && c.someDigits(2, d)) {
        if (c.eat(' ')) {
            // Position 0 marks failure. It cannot be a real position here, since the date before
            // it took at least eight characters.
            if (!c.someDigits(2, h) || !c.eat(':') || !c.digits(2, mi)) c.i = 0;
            // The test of c.i keeps a failed time from being read on from the start of the text.
            if (c.i && c.eat(':') && !c.digits(2, s)) c.i = 0;
        }
        if (c.i && c.done())
            if (auto v = FromParts(y, mo, d, h, mi, s, 0)) return *v;
    }
    return Error{QuotedStart(text) + " is not a date and time"};
}

// ---- custom formats ----------------------------------------------------------------------

std::string DateTime::Format(std::string_view p) const {
    auto ymd = Ymd(ticks_);
    int year = static_cast<int>(ymd.year());
    int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    std::string out;
    std::size_t i = 0;
    while (i < p.size()) {
        char ch = p[i];
        // Counts how often the letter repeats, because the run length picks the form: for 5 March,
        // "d" gives 5, "dd" 05, "ddd" and "dddd" the day's short and full name.
        std::size_t n = 1;
        while (i + n < p.size() && p[i + n] == ch) ++n;
        switch (ch) {
            case 'y':
                // For 2005, "yy" gives 05, "y" gives 5 and "yyyy" gives 2005; longer runs pad with
                // zeros.
                if (n == 2)
                    out += Two(year % 100);
                else
                    out += Pad(n == 1 ? year % 100 : year, static_cast<int>(n == 1 ? 1 : n));
                break;
            case 'M':
                if (n >= 4)
                    out += kMonthNames[month - 1];
                else if (n == 3)
                    out += std::string(kMonthNames[month - 1]).substr(0, 3);
                else
                    out += n == 2 ? Two(month) : std::to_string(month);
                break;
            case 'd':
                if (n >= 4)
                    out += kDayNames[DayOfWeek()];
                else if (n == 3)
                    out += std::string(kDayNames[DayOfWeek()]).substr(0, 3);
                else
                    out += n == 2 ? Two(day) : std::to_string(day);
                break;
            case 'H':
                out += n >= 2 ? Two(Hour()) : std::to_string(Hour());
                break;
            case 'h': {
                // Midnight and noon both show as 12, and 13 shows as 1.
                int h12 = Hour() % 12 == 0 ? 12 : Hour() % 12;
                out += n >= 2 ? Two(h12) : std::to_string(h12);
                break;
            }
            case 'm':
                out += n >= 2 ? Two(Minute()) : std::to_string(Minute());
                break;
            case 's':
                out += n >= 2 ? Two(Second()) : std::to_string(Second());
                break;
            case 'f':
            case 'F': {
                std::size_t w = n > 7 ? 7 : n;
                // Padded to seven digits before cutting: 50000 ticks are "0050000", so "fff" gives
                // 005. The cut does not round.
                std::string f = Pad(ticks_ % kTicksPerSecond, 7).substr(0, w);
                if (ch == 'F') {
                    while (!f.empty() && f.back() == '0') f.pop_back();
                    // When no digit is left the point before it goes too, so "ss.FFF" on a whole
                    // second ends after the seconds.
                    if (f.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += f;
                break;
            }
            case 't':
                out += Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM");
                break;
            case 'z':
                // Three or more letters give "+08:00", two give "+08".
                out += OffsetText(UtcOffset(), n >= 3, n >= 3);
                if (n == 1) {  // "+8", not "+08"
                    // The text now ends in two hour digits, so the second character from the end
                    // is the tens digit: it is removed from "+08" and kept in "+10".
                    if (out.size() >= 2 && out[out.size() - 2] == '0') out.erase(out.size() - 2, 1);
                }
                break;
            case 'K':
                for (std::size_t k = 0; k < n; ++k) {
                    if (kind_ == DateTimeKind::Utc)
                        out += 'Z';
                    else if (kind_ == DateTimeKind::Local)
                        out += OffsetText(UtcOffset(), true);
                }
                break;
            case '\'':
            case '"': {
                std::size_t end = p.find(ch, i + 1);
                // An unclosed quote takes the rest of the pattern as literal text.
                if (end == std::string_view::npos) end = p.size();
                out += p.substr(i + 1, end - i - 1);
                i = end + 1;
                // Skips the shared step below, because n counts adjacent quote marks and not the
                // length of the quoted text.
                continue;
            }
            case '\\':
                // Copies the next character even if it is a format letter; a backslash at the very
                // end prints nothing.
                if (i + 1 < p.size()) out += p[i + 1];
                i += 2;
                continue;
            default:
                // Characters without a meaning, such as '-' and ':', are copied as often as they
                // occur.
                out.append(n, ch);
                break;
        }
        i += n;
    }
    return out;
}

}  // namespace engine
