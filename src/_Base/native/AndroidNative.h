#pragma once

// The game's calls into the platform side of the app: static methods of the native plug-in's
// utility classes, reached through the engine's bridge to the platform's Java classes. Each
// class handle is made on first use and kept for the run. Errors the native side raises come
// back as engine::JavaException and are not caught here: the caller decides.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/native/JavaBridge.h"

namespace BaseFramework {

class AndroidNative {
  public:
    static constexpr const char* ASSET_BUNDLE_UTIL = "com.android4Vexor.util.AssetBundleUtil";
    static constexpr const char* LOCALE_UTIL = "com.android4Vexor.util.LocaleUtil";
    static constexpr const char* NOTIFICATION_UTIL = "com.android4Vexor.util.NotificationUtil";
    static constexpr const char* QUIT_UTIL = "com.android4Vexor.util.QuitUtil";

    /// The engine's current activity: the player class's static field "currentActivity", read
    /// once and kept.
    static engine::JavaObject currentActivity();

    /// A new "java.util.HashMap" holding every entry of `dict`; a null object for no table.
    static engine::JavaObject ConvertDictToHashMap(const std::map<std::string, std::string>* dict);

    struct AssetBundleUtil {
        /// The bytes of the streaming-assets file `name`; none for an empty name (the native side
        /// is not asked) or a file that is not there.
        static std::optional<engine::JavaBytes> ReadAllBytes(std::string_view name);
    };

    struct Local {
        /// The device's country and language codes. The defaults stay on this side: they are
        /// the answer only when the device gives none.
        static std::string GetCountry(std::string_view defaultCountry = {});
        static std::string GetLanguage(std::string_view defaultLanguage = {});
    };

    struct Notification {
        /// Tells the native side which activity class its notifications open.
        static void Init(const std::string& activityClassName);
        static void Set(int64_t triggerAtMillis, int32_t type, const std::string& title,
                        const std::string& text);
        static void Set(int64_t triggerAtMillis, int64_t intervalMillis, int32_t type,
                        const std::string& title, const std::string& text);
        static void Set(int64_t triggerAtMillis, int64_t intervalMillis, int32_t type,
                        const std::string& title, const std::string& text,
                        const std::string& loopKey, int32_t loopIndex);
        static void Clean();

        // By day: at `hour`:00 local time, `addDay` days from today, titled with the product name.
        static void Set(const std::string& message, int addDay, int hour);
        static void Set(const std::string& message, int addDay, int intervalDay, int hour);
        static void Set(const std::string& titles, const std::string& messages, int addDay,
                        int intervalDay, int hour, const std::string& loopKey, int32_t loopIndex);

        /// The title of by-day notifications: the setting "app.productName".
        static std::string ProductName();
        static constexpr int32_t DAY_TYPE = 1;
        static constexpr int64_t DAY_MILLIS = 86'400'000;
    };

    struct Quit {
        /// Asks the native side to end the process.
        static void KillProcess();
    };
};

/// Quitting the app cleanly: the last quit time and the player records are saved, then the
/// application ends 0.2 s later (also when the network time never arrives).
class QuitUtil {
  public:
    /// What the records layer does on the way out: `storeQuitTime` starts fetching the network
    /// time and stores it as the last quit time when it arrives (saving and flushing then);
    /// `saveRecords` saves every player record and flushes the preferences store.
    struct Hooks {
        std::function<void()> storeQuitTime;
        std::function<void()> saveRecords;
    };
    static void SetHooks(Hooks hooks);

    static constexpr float QUIT_DELAY = 0.2f;
    static void Quit();
};

}  // namespace BaseFramework

/// The plug-in object "com.android.util.AndroidNative", made on first use with no arguments and
/// given the activity through "setContext".
class AndroidNative {
  public:
    static constexpr const char* NATIVE_CLASS = "com.android.util.AndroidNative";

    static engine::JavaObject currentActivity();
    /// The installed app's version code.
    static int32_t GetVersionCode();
    /// The device identifier.
    static std::string GetUUID();

  private:
    static engine::JavaObject& _nativeObj();
};

class NativeUtil : public AndroidNative {};
