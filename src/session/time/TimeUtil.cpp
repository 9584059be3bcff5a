#include "session/time/TimeUtil.h"

#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "_Base/tasks/CoroutineTask.h"
#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/http/HttpRequest.h"

namespace session {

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
        core::gamelog::Warn(kTag, "network time from " + url + " failed: " + request->error());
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
    core::gamelog::Info(kTag, std::string("[GMT2Local] GMT Time : ").append(gmt));
    std::string text(gmt);
    // A header with a zone ("GMT" letters, or an offset once "GMT" before it is dropped) is
    // read in the exact RFC 1123 form; anything else as a general date and time.
    bool exact = false;
    if (text.find("+0") != std::string::npos) {
        for (size_t at; (at = text.find("GMT")) != std::string::npos;) text.erase(at, 3);
        exact = true;
    }
    if (Upper(text).find("GMT") != std::string::npos) exact = true;

    engine::Result<DateTime> parsed = exact ? DateTime::ParseRfc1123(text) : DateTime::Parse(text);
    if (!parsed) {
        core::gamelog::Warn(kTag, "Failed to convert GMT to local date time: " + parsed.error());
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

}  // namespace session
