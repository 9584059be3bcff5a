#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/services/time/DateTime.h"

namespace session {

/// Network time. One stamp (a network time and the app-clock moment it was taken) gives the
/// current network time as the stamp plus the app-clock seconds since, so changing the device
/// clock gains nothing. The stamp comes from the login answer (SetNetTime); only without one is
/// the time fetched, from the "Date" header of the answer of `webTimeUrl`.
///
/// What holds:
/// - Network date-times are local wall-clock times (day boundaries are local midnights) and are
///   marked Local.
/// - With a stamp and without `force`, FetchNetTime answers within the call, without traffic.
/// - At most one fetch is in flight; a request meanwhile is refused with "isFectching".
/// - A failed fetch leaves no stamp, so the next request fetches again; onFetched is called
///   only with a time. A "Date" header that cannot be read is a failed fetch too.
/// - Everything runs on the main thread; the fetch completes in the frame loop.
class TimeUtil {
  public:
    using FetchedCallback = std::function<void(engine::DateTime)>;
    using FailedCallback = std::function<void(const std::string& reason)>;

    /// 1970-01-01 00:00:00 UTC.
    static constexpr engine::DateTime JAN1_ST1970 = engine::DateTime::UnixEpoch();
    /// A fetch that has not ended by then fails, so a stalled server cannot keep every later
    /// request refused as "isFectching".
    static constexpr double kFetchTimeoutSeconds = 10;

    /// Takes a stamp: `dateTime` now, by the app clock.
    static void SetNetTime(engine::DateTime dateTime);
    /// Delivers the current network time to `onFetched`, or a reason to `onFailed`; either may
    /// be empty.
    static void FetchNetTime(FetchedCallback onFetched, FailedCallback onFailed = {},
                             bool force = false);

    /// The local wall-clock time of an HTTP "Date" header text; the minimum date-time (with a
    /// warning) when it cannot be read.
    static engine::DateTime GMT2Local(std::string_view gmt);
    /// Milliseconds from JAN1_ST1970 to `time` taken as an instant (a Local or Unspecified value
    /// is converted to UTC first), toward zero.
    static int64_t GetTimeMillis(engine::DateTime time);
    /// `dt` as UTC in the RFC 1123 form: "Thu, 17 Dec 2026 08:30:00 GMT".
    static std::string LocalToGMTString(engine::DateTime dt);
    /// `dt`'s own wall clock in the RFC 1123 form followed by its offset from UTC ("+0800").
    static std::string LocalToGMTFormat(engine::DateTime dt);

    /// The address whose answer's "Date" header gives the time (setting "time.webTimeUrl").
    static void SetWebTimeUrl(std::string url);
    static const std::string& webTimeUrl();

    static bool alreadyLoadNetTime();
    static bool isFetching();
};

}  // namespace session
