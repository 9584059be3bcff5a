#pragma once

#include <functional>

namespace BaseFramework {

/// The game manager's start of the reporting services, in its order: the crash reporter
/// (`bugly.appId`), then the Umeng SDK (`analytics.umengAppKey`, channel "channel",
/// `analytics.umengPushSecret`), then the Rangers event log (`analytics.rangersAppId`, channel
/// "plumtoria"). `betweenCrashAndUmeng` runs where the game manager starts its auto-save.
void StartReporting(const std::function<void()>& betweenCrashAndUmeng = {});

}  // namespace BaseFramework
