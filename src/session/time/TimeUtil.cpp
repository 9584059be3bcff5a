#include "session/time/TimeUtil.h"

#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "_Base/tasks/CoroutineTask.h"
#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/http/HttpRequest.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;

constexpr const char* kTag = "TimeUtil";

struct TimeState {
    bool alreadyLoadNetTime = false;
    DateTime netTime;
    // Seconds since app start when the stamp was taken. Kept in double precision: a float
    // would count whole seconds only after a few months of uptime.
    double realtimeSinceGetNetTime = 0;
    bool isFetching = false;
    std::string webTimeUrl;
};

TimeState& State() {
    return engine::App::Current().State<TimeState>();
}

double SecondsSinceStart() {
    return engine::App::Current().clock().realtimeSinceStartup();
}

DateTime StampedNow(const TimeState& s) {
    return s.netTime.AddSeconds(SecondsSinceStart() - s.realtimeSinceGetNetTime);
}

void Stamp(TimeState& s, DateTime netTime) {
    s.netTime = netTime;
    s.realtimeSinceGetNetTime = SecondsSinceStart();
    s.alreadyLoadNetTime = true;
}

// ---- reading a "Date" header ----------------------------------------------------------------

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Reads "ddd, dd MMM yyyy HH:mm:ss " and then either the letters GMT or an offset of sign,
// one or two digits of hours, an optional colon and two digits of minutes. Every separator is
// one character, the whole text must be used, and the day name must be that date's.
class ExactHeader {
  public:
    explicit ExactHeader(std::string_view t) : t_(t) {}

    engine::Result<DateTime> Read(bool gmtLetters) {
        int day, month = 0, year, hour, minute, second;
        std::string_view dayName = Take(3);
        int weekday = Index(kDays, dayName);
        if (weekday < 0) return Fail("day name");
        if (!Eat(',') || !Eat(' ') || !Digits(2, day) || !Eat(' ')) return Fail("day");
        month = Index(kMonths, Take(3)) + 1;
        if (month == 0 || !Eat(' ')) return Fail("month");
        if (!Digits(4, year) || !Eat(' ')) return Fail("year");
        if (!Digits(2, hour) || !Eat(':') || !Digits(2, minute) || !Eat(':') ||
            !Digits(2, second) || !Eat(' '))
            return Fail("time");
        int64_t offsetMinutes = 0;
        if (gmtLetters) {
            if (!SameLetters(Take(3), "GMT")) return Fail("zone");
        } else if (!Offset(offsetMinutes)) {
            return Fail("zone");
        }
        if (i_ != t_.size()) return Fail("trailing text");
        auto wall =
            DateTime::FromParts(year, month, day, hour, minute, second, 0, DateTimeKind::Utc);
        if (!wall) return Fail("out of range");
        if (wall->DayOfWeek() != weekday) return Fail("day name of another date");
        return wall->AddTicks(-offsetMinutes * DateTime::kTicksPerMinute);
    }

  private:
    engine::Error Fail(const char* what) const {
        std::string message(1, '\'');
        message.append(t_.substr(0, 64)).append("' does not match (").append(what).append(")");
        return engine::Error{std::move(message)};
    }
    std::string_view Take(size_t n) {
        std::string_view s = t_.substr(i_, n);
        i_ += s.size();
        return s;
    }
    bool Eat(char c) {
        if (i_ >= t_.size() || t_[i_] != c) return false;
        ++i_;
        return true;
    }
    bool Digit(int& v) {
        if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
        v = v * 10 + (t_[i_++] - '0');
        return true;
    }
    bool Digits(int n, int& v) {
        v = 0;
        for (int k = 0; k < n; ++k)
            if (!Digit(v)) return false;
        return true;
    }
    bool Offset(int64_t& minutes) {
        int sign = Eat('+') ? 1 : (Eat('-') ? -1 : 0);
        if (sign == 0) return false;
        int hours = 0, mins = 0;
        if (!Digit(hours)) return false;
        // Two digits of hours when four digits follow without a colon ("+0800"), else one.
        size_t rest = 0;
        while (i_ + rest < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_ + rest])))
            ++rest;
        if (rest == 1 || rest == 3) Digit(hours);
        Eat(':');
        if (!Digits(2, mins) || hours > 14 || mins > 59) return false;
        minutes = sign * (hours * 60 + mins);
        return true;
    }
    template <size_t N>
    static int Index(const char* const (&names)[N], std::string_view word) {
        for (size_t k = 0; k < N; ++k)
            if (SameLetters(names[k], word)) return static_cast<int>(k);
        return -1;
    }

    std::string_view t_;
    size_t i_ = 0;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- the fetch --------------------------------------------------------------------------------

engine::Routine FetchRoutine(TimeUtil::FetchedCallback onFetched, TimeUtil::FailedCallback onFailed,
                             bool force) {
    if (!force && State().alreadyLoadNetTime) {
        co_await engine::NextFrame{};
        if (onFetched) onFetched(StampedNow(State()));
        co_return;
    }
    if (State().isFetching) {
        if (onFailed) onFailed("isFectching");
        co_return;
    }
    const std::string url = State().webTimeUrl;
    State().isFetching = true;
    auto request = engine::HttpRequest::Get(url);
    request->SetTimeout(TimeUtil::kFetchTimeoutSeconds).Send();
    co_await request;
    TimeState& s = State();
    s.isFetching = false;
    if (request->result() != engine::HttpResult::Success) {
        gamelog::Warn(kTag, "network time from " + url + " failed: " + request->error());
        if (onFailed) onFailed(request->error());
        co_return;
    }
    if (request->responseHeaders().empty()) {
        if (onFailed) onFailed("Response headers is empty!");
        co_return;
    }
    std::optional<std::string> date = request->GetResponseHeader("Date");
    if (!date || date->empty()) {
        if (onFailed) onFailed("Invalid response headers of url: " + url);
        co_return;
    }
    DateTime netTime = TimeUtil::GMT2Local(*date);
    if (netTime == DateTime::MinValue()) {
        // Year 1 as "now" would count two thousand years away and a new day at every start:
        // an unreadable header fails like a missing one and leaves no stamp.
        if (onFailed) onFailed("Invalid response headers of url: " + url);
        co_return;
    }
    Stamp(s, netTime);
    if (onFetched) onFetched(s.netTime);
}

}  // namespace

void TimeUtil::SetNetTime(DateTime dateTime) {
    Stamp(State(), dateTime);
}

void TimeUtil::FetchNetTime(FetchedCallback onFetched, FailedCallback onFailed, bool force) {
    TimeState& s = State();
    if (!force && s.alreadyLoadNetTime) {
        if (onFetched) onFetched(StampedNow(s));
        return;
    }
    BaseFramework::TaskHelper::Create<BaseFramework::CoroutineTask>()
        ->Delay(FetchRoutine(std::move(onFetched), std::move(onFailed), force))
        .Execute();
}

DateTime TimeUtil::GMT2Local(std::string_view gmt) {
    gamelog::Info(kTag, std::string("[GMT2Local] GMT Time : ").append(gmt));
    std::string text(gmt);
    enum class Pattern { None, Offset, Gmt } pattern = Pattern::None;
    if (text.find("+0") != std::string::npos) {
        for (size_t at; (at = text.find("GMT")) != std::string::npos;) text.erase(at, 3);
        pattern = Pattern::Offset;
    }
    if (Upper(text).find("GMT") != std::string::npos) pattern = Pattern::Gmt;

    engine::Result<DateTime> parsed = pattern == Pattern::None
                                          ? DateTime::Parse(text)
                                          : ExactHeader(text).Read(pattern == Pattern::Gmt);
    if (!parsed) {
        gamelog::Warn(kTag, "Failed to convert GMT to local date time: " + parsed.error());
        return DateTime::MinValue();
    }
    // A text without a zone is taken as local wall-clock time already.
    if (parsed->kind() == DateTimeKind::Unspecified)
        return parsed->SpecifyKind(DateTimeKind::Local);
    return parsed->ToLocalTime();
}

int64_t TimeUtil::GetTimeMillis(DateTime time) {
    return (time.ToUniversalTime().ticks() - JAN1_ST1970.ticks()) / DateTime::kTicksPerMillisecond;
}

std::string TimeUtil::LocalToGMTString(DateTime dt) {
    return dt.ToUniversalTime().ToRfc1123();
}

std::string TimeUtil::LocalToGMTFormat(DateTime dt) {
    std::string offset = dt.Format("zzz");
    offset.erase(3, 1);  // "+08:00" -> "+0800"
    return dt.ToRfc1123() + offset;
}

void TimeUtil::SetWebTimeUrl(std::string url) {
    State().webTimeUrl = std::move(url);
}

const std::string& TimeUtil::webTimeUrl() {
    return State().webTimeUrl;
}

bool TimeUtil::alreadyLoadNetTime() {
    return State().alreadyLoadNetTime;
}

bool TimeUtil::isFetching() {
    return State().isFetching;
}
