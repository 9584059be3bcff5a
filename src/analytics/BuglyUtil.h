/*
 * Declares the static interface to the crash reporter: one start-up in two forms, then exception
 * posts, user context and log lines by level. One of the Init forms comes first; a later one has
 * no effect, whatever its arguments.
 */
#pragma once

#include <string>

namespace BaseFramework::ThirdPlugin::Bugly {

/// The crash reporter, through the native plug-in's utility class and the reporter's own
/// classes. Initialises once per process; reports before Init are not sent. Main thread.
class BuglyUtil {
  public:
    static constexpr const char* UTIL_CLASS = "com.android4vexor.util.bugly.CrashlyticsUtil";
    static constexpr const char* BUGLY_CLASS = "com.tencent.bugly.crashreport.CrashReport";
    static constexpr const char* BUGLY_LOG_CLASS = "com.tencent.bugly.crashreport.BuglyLog";

    // True once either Init has got past its first check, even if the Java start failed.
    static bool initFinished();
    static void Init(const std::string& id, bool isDebug, bool enableExceptionHandler);
    // The delay is handed to the Java side unchanged, with no range check here.
    static void Init(const std::string& id, bool isDebug, int delay, const std::string& channel,
                     const std::string& versionName, const std::string& packageName,
                     bool enableExceptionHandler);
    // Init calls this when its last argument is true; calling it as well adds a second callback.
    static void EnableExceptionHandler();
    static void PostException(const std::string& msg, const std::string& stackTrace);
    static void AddExtraData(const std::string& msg);
    static void SetUsetSceneTag(int sceneId);
    static void PutUserData(const std::string& key, const std::string& value);
    static void SetUserId(const std::string& id);
    static void V(const std::string& tag, const std::string& msg);
    static void D(const std::string& tag, const std::string& msg);
    static void I(const std::string& tag, const std::string& msg);
    static void W(const std::string& tag, const std::string& msg);
    static void E(const std::string& tag, const std::string& msg);
};

}  // namespace BaseFramework::ThirdPlugin::Bugly
