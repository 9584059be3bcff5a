#pragma once

// Desktop stand-ins of the game's native plug-in classes, registered with the engine's bridge to
// the platform's Java classes:
// - com.android4Vexor.util.AssetBundleUtil: loadBytes(name), a file of the streaming-assets
//   folder.
// - com.android4Vexor.util.LocaleUtil: getCountry(), getLanguage(), from the locale environment.
// - com.android4Vexor.util.NotificationUtil: local notifications, kept in a schedule (no OS side).
// - com.android4Vexor.util.QuitUtil: quit(), ends the application cleanly.
// - com.android.util.AndroidNative: an object with setContext, getVersionCode and getUUID.

#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

/// Class names of the plug-in.
inline constexpr const char* kAssetBundleUtil = "com.android4Vexor.util.AssetBundleUtil";
inline constexpr const char* kLocaleUtil = "com.android4Vexor.util.LocaleUtil";
inline constexpr const char* kNotificationUtil = "com.android4Vexor.util.NotificationUtil";
inline constexpr const char* kQuitUtil = "com.android4Vexor.util.QuitUtil";
inline constexpr const char* kAndroidNative = "com.android.util.AndroidNative";

/// The folder, under the assets, whose files loadBytes reads.
inline constexpr const char* kStreamingFolder = "StreamingAssets";

/// Registers every stand-in with the current application's Java registry. Safe to call again.
void RegisterNativePlugins();

/// One local notification as the stand-in keeps it.
struct ScheduledNotification {
    int64_t triggerAtMillis = 0;
    /// 0 for a one-off notification.
    int64_t intervalMillis = 0;
    int32_t type = 0;
    std::string title;
    std::string text;
    std::string loopKey;
    int32_t loopIndex = 0;
};

/// The notifications set since the last cancel, in the order they were set; application-scoped.
struct NotificationSchedule {
    std::string activityClass;
    bool initialised = false;
    std::vector<ScheduledNotification> entries;

    static NotificationSchedule& Current();
};

}  // namespace sdk
