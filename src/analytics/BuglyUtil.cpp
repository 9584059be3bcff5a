/*
 * Forwards crash-reporter calls to static Java methods through thin helpers, one for each target
 * Java class. Init passes the activity and the settings to the plug-in's utility class and, if
 * asked, hooks VexorCrashlytics, whose collected errors come back through PostException. A flag
 * held by the application lets only the first Init of either overload act. Only the start-up call
 * catches Java exceptions; the other calls let them reach the caller.
 */
#include "analytics/BuglyUtil.h"

#include "_Base/native/AndroidNative.h"
#include "analytics/VexorCrashlytics.h"
#include "engine/core/App.h"
#include "engine/services/native/JavaBridge.h"

namespace BaseFramework::ThirdPlugin::Bugly {

namespace {

struct BuglyState {
    bool initFinished = false;
};

BuglyState& State() {
    return engine::App::Current().State<BuglyState>();
}

template <class... A>
void Util(const char* method, A&&... args) {
    engine::JavaClass(BuglyUtil::UTIL_CLASS).CallStatic(method, std::forward<A>(args)...);
}

// Start-up of the reporter must not stop the game: a missing reporter is a warning (not an
// error, which would be reported to the reporter that is missing).
template <class... A>
void Start(A&&... args) {
    // Only JavaException is caught; another exception type still leaves Init, with the flag
    // already set.
    try {
        Util("init", std::forward<A>(args)...);
    } catch (const engine::JavaException& e) {
        if (auto* app = engine::App::TryCurrent())
            app->console().Warning(std::string("[BuglyUtil] init failed: ") + e.what());
    }
}

template <class... A>
void Report(const char* method, A&&... args) {
    engine::JavaClass(BuglyUtil::BUGLY_CLASS).CallStatic(method, std::forward<A>(args)...);
}

template <class... A>
void LogLine(const char* method, A&&... args) {
    engine::JavaClass(BuglyUtil::BUGLY_LOG_CLASS).CallStatic(method, std::forward<A>(args)...);
}

}  // namespace

bool BuglyUtil::initFinished() {
    return State().initFinished;
}

void BuglyUtil::Init(const std::string& id, bool isDebug, bool enableExceptionHandler) {
    if (State().initFinished) return;
    // Set before the Java call: a failed start is not tried again, and initFinished() then returns
    // true although the reporter did not start.
    State().initFinished = true;
    Start(AndroidNative::currentActivity(), id, isDebug);
    // Runs even after a failed start, because Start swallows the Java exception.
    if (enableExceptionHandler) EnableExceptionHandler();
}

void BuglyUtil::Init(const std::string& id, bool isDebug, int delay, const std::string& channel,
                     const std::string& versionName, const std::string& packageName,
                     bool enableExceptionHandler) {
    // Shares the flag with the shorter overload: whichever runs first wins, and a later call's
    // delay, channel and names are ignored.
    if (State().initFinished) return;
    State().initFinished = true;
    Start(AndroidNative::currentActivity(), id, isDebug, int32_t{delay}, channel, versionName,
          packageName);
    if (enableExceptionHandler) EnableExceptionHandler();
}

void BuglyUtil::EnableExceptionHandler() {
    VexorCrashlytics::Init();
    // AddPostException appends, so each further call of this method adds one more callback and
    // each error is posted once more.
    VexorCrashlytics::AddPostException(
        [](const std::string& msg, const std::string& stack) { PostException(msg, stack); });
}

void BuglyUtil::PostException(const std::string& msg, const std::string& stackTrace) {
    Util("postException", msg, stackTrace);
}

void BuglyUtil::AddExtraData(const std::string& msg) {
    Util("addExtraData", msg);
}

void BuglyUtil::SetUsetSceneTag(int sceneId) {
    Report("setUserSceneTag", AndroidNative::currentActivity(), int32_t{sceneId});
}

void BuglyUtil::PutUserData(const std::string& key, const std::string& value) {
    Report("putUserData", AndroidNative::currentActivity(), key, value);
}

void BuglyUtil::SetUserId(const std::string& id) {
    Report("setUserId", id);
}

void BuglyUtil::V(const std::string& tag, const std::string& msg) {
    LogLine("v", tag, msg);
}
void BuglyUtil::D(const std::string& tag, const std::string& msg) {
    LogLine("d", tag, msg);
}
void BuglyUtil::I(const std::string& tag, const std::string& msg) {
    LogLine("i", tag, msg);
}
void BuglyUtil::W(const std::string& tag, const std::string& msg) {
    LogLine("w", tag, msg);
}
void BuglyUtil::E(const std::string& tag, const std::string& msg) {
    LogLine("e", tag, msg);
}

}  // namespace BaseFramework::ThirdPlugin::Bugly
