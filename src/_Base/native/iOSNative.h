#pragma once

// The iOS side of the native bridge has the Android side's shape with nothing behind it: this
// build never runs there, and the game calls none of it.

#include <cstdint>
#include <string>

namespace BaseFramework {

struct iOSNative {
    struct Notification {
        static void OpenSystemSetting() {}
        static void Register() {}
        static bool IsEnabled() { return false; }
        static void Set(const std::string& /*message*/, int /*addDay*/, int /*hour*/,
                        bool /*isRepeatDay*/, bool /*isWeek*/) {}
        /// `newDate` in milliseconds since the Unix epoch.
        static void Set(const std::string& /*message*/, int64_t /*newDate*/, bool /*isRepeatDay*/,
                        bool /*isWeek*/) {}
        static void Clean() {}
    };
    struct Local {};
    struct SystemSetting {};
    struct SystemShare {};
};

}  // namespace BaseFramework
