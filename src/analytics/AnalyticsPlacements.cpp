/*
 * Starts the reporting services in a fixed order, with keys read from the settings: BuglyUtil
 * first, then the caller's optional step, then UmengAnalytics and last RangersLogUtil.
 */
#include "analytics/AnalyticsPlacements.h"

#include "analytics/AnalyticsUtil.h"
#include "analytics/BuglyUtil.h"
#include "analytics/RangersLogUtil.h"
#include "engine/core/App.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"

namespace BaseFramework {

void StartReporting(const std::function<void()>& betweenCrashAndUmeng) {
    const engine::Settings& s = engine::Settings::Current();
    BaseFramework::ThirdPlugin::Bugly::BuglyUtil::Init(s.GetString("bugly.appId"), false, true);
    if (betweenCrashAndUmeng) betweenCrashAndUmeng();
    UmengAnalytics::Init(s.GetString("analytics.umengAppKey"), "channel",
                         s.GetString("analytics.umengPushSecret"));
    // Only this step is guarded: a JavaException here becomes a console warning and startup goes
    // on, while one from the earlier steps reaches the caller.
    try {
        RangersLogUtil::Init(s.GetString("analytics.rangersAppId"), "plumtoria", false);
    } catch (const engine::JavaException& e) {
        engine::App::Current().console().Warning(std::string("[RangersLogUtil] Init failed: ") +
                                                 e.what());
    }
}

}  // namespace BaseFramework
