#pragma once

// Desktop stand-ins of the analytics SDKs and the crash reporter, registered with the engine's
// bridge to the platform's Java classes. Each appends every call it receives as one JSON line,
// {"time": unix ms, "class": ..., "method": ..., "args": [...]}, to a file of its own:
//
// - umeng.jsonl: com.umeng.analytics.UmengAgent — init(activity, appKey, channel, pushSecret),
//   onEvent(name), onEventObject(name, HashMap of texts).
// - rangers.jsonl: com.bytedance.applog.RangersLogUtil — Init(activity, appId, channel, debug),
//   LogEvent(name), LogEventDic(name, JSON text), LogEventPurchase(8 values).
// - bugly.jsonl: com.android4vexor.util.bugly.CrashlyticsUtil — init (3 or 7 arguments),
//   postException(message, stack), addExtraData(text); com.tencent.bugly.crashreport.CrashReport
//   — setUserSceneTag, putUserData, setUserId; com.tencent.bugly.crashreport.BuglyLog — v, d, i,
//   w, e.
//
// Arguments are written as JSON values: texts, numbers, booleans, null; a HashMap as an object;
// any other object as its class name. The files are written on a thread of their own, in the
// order of the calls; the caller only hands the call over.

#include <filesystem>
#include <string>

namespace sdk {

inline constexpr const char* kUmengAgent = "com.umeng.analytics.UmengAgent";
inline constexpr const char* kRangersLogUtil = "com.bytedance.applog.RangersLogUtil";
inline constexpr const char* kCrashlyticsUtil = "com.android4vexor.util.bugly.CrashlyticsUtil";
inline constexpr const char* kCrashReport = "com.tencent.bugly.crashreport.CrashReport";
inline constexpr const char* kBuglyLog = "com.tencent.bugly.crashreport.BuglyLog";

inline constexpr const char* kUmengFile = "umeng.jsonl";
inline constexpr const char* kRangersFile = "rangers.jsonl";
inline constexpr const char* kBuglyFile = "bugly.jsonl";

/// Registers the three stand-ins, writing under `reportsDir` (created when needed); empty:
/// `<data-dir>/reports`, and without a data directory (tests that never start the services) the
/// calls are taken and written nowhere.
void RegisterReportPlugins(const std::filesystem::path& reportsDir = {});

/// Blocks until every call handed over so far is on disk (tests, and before the game quits).
void FlushReports();

/// The folder written to; empty when nothing is written.
std::filesystem::path ReportsDir();

}  // namespace sdk
