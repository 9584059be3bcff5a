/*
 * Forwards the game's requests to Java classes by method name and runs the quit sequence. Calls
 * from both AndroidNative classes, the one in BaseFramework and the global one, meet in a single
 * NativeState held by the current App, which caches class handles, the activity and the plug-in
 * object. By-day notifications are first turned into a start time and an interval in milliseconds,
 * then passed to the overloads that call Java. QuitUtil depends on hooks registered beforehand;
 * those left unset are skipped.
 */
#include "_Base/native/AndroidNative.h"

#include <exception>

#include "_Base/log/Log.h"
#include "_Base/native/LocalDay.h"
#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"
#include "engine/services/settings/Settings.h"

namespace BaseFramework {

namespace {

// Handles made on first use of each wrapper and kept for the application's run.
struct NativeState {
    std::optional<engine::JavaClass> assetBundleUtil, localeUtil, notificationUtil, quitUtil;
    // A flag of its own, so that a null activity also counts as read and is not asked for again.
    bool activityRead = false;
    engine::JavaObject activity;
    engine::JavaObject nativeObj;
    QuitUtil::Hooks quitHooks;
};

NativeState& State() {
    return engine::App::Current().State<NativeState>();
}

// `name` matters only while the slot is empty, so a slot must be paired with the same class name
// at each use. If making the handle throws, the slot stays empty and the next call tries again.
const engine::JavaClass& ClassOf(std::optional<engine::JavaClass>& slot, const char* name) {
    if (!slot) slot.emplace(name);
    return *slot;
}

int64_t NowMillis() {
    return engine::App::Current().clock().wallClockMs();
}

}  // namespace

engine::JavaObject AndroidNative::currentActivity() {
    NativeState& s = State();
    if (!s.activityRead) {
        s.activity = engine::JavaClass(engine::JavaRegistry::kPlayerClass)
                         .GetStatic<engine::JavaObject>("currentActivity");
        // Set after the read has succeeded: an exception from the bridge leaves the flag false,
        // and the next call reads again.
        s.activityRead = true;
    }
    return s.activity;
}

engine::JavaObject AndroidNative::ConvertDictToHashMap(
    const std::map<std::string, std::string>* dict) {
    // A null table and an empty one differ: the first gives a null object, the second an empty
    // HashMap.
    if (!dict) return {};
    engine::JavaObject map("java.util.HashMap");
    for (const auto& [key, value] : *dict) map.Call("put", key, value);
    return map;
}

std::optional<engine::JavaBytes> AndroidNative::AssetBundleUtil::ReadAllBytes(
    std::string_view name) {
    if (name.empty()) return std::nullopt;
    // Taken as a general JavaValue first, so that a null result can be told apart before it is
    // converted to bytes.
    engine::JavaValue v = ClassOf(State().assetBundleUtil, ASSET_BUNDLE_UTIL)
                              .CallStatic<engine::JavaValue>("loadBytes", std::string(name));
    if (v.isNull()) return std::nullopt;
    return v.As<engine::JavaBytes>();
}

std::string AndroidNative::Local::GetCountry(std::string_view defaultCountry) {
    auto code = ClassOf(State().localeUtil, LOCALE_UTIL).CallStatic<std::string>("getCountry");
    return code.empty() ? std::string(defaultCountry) : code;
}

std::string AndroidNative::Local::GetLanguage(std::string_view defaultLanguage) {
    auto code = ClassOf(State().localeUtil, LOCALE_UTIL).CallStatic<std::string>("getLanguage");
    return code.empty() ? std::string(defaultLanguage) : code;
}

void AndroidNative::Notification::Init(const std::string& activityClassName) {
    ClassOf(State().notificationUtil, NOTIFICATION_UTIL)
        .CallStatic("initContextInfo", currentActivity(), activityClassName);
}

void AndroidNative::Notification::Set(int64_t triggerAtMillis, int32_t type,
                                      const std::string& title, const std::string& text) {
    ClassOf(State().notificationUtil, NOTIFICATION_UTIL)
        .CallStatic("setNotification", triggerAtMillis, type, title, text);
}

void AndroidNative::Notification::Set(int64_t triggerAtMillis, int64_t intervalMillis, int32_t type,
                                      const std::string& title, const std::string& text) {
    ClassOf(State().notificationUtil, NOTIFICATION_UTIL)
        .CallStatic("setNotificationRepeating", triggerAtMillis, intervalMillis, type, title, text);
}

void AndroidNative::Notification::Set(int64_t triggerAtMillis, int64_t intervalMillis, int32_t type,
                                      const std::string& title, const std::string& text,
                                      const std::string& loopKey, int32_t loopIndex) {
    // Uses the same Java method name as the overload above, with the loop key and index as two
    // further arguments.
    ClassOf(State().notificationUtil, NOTIFICATION_UTIL)
        .CallStatic("setNotificationRepeating", triggerAtMillis, intervalMillis, type, title, text,
                    loopKey, loopIndex);
}

void AndroidNative::Notification::Clean() {
    ClassOf(State().notificationUtil, NOTIFICATION_UTIL).CallStatic("cancelNotification");
}

std::string AndroidNative::Notification::ProductName() {
    return engine::Settings::Current().GetString("app.productName", "EggIdle");
}

// The string as first argument selects the by-day overloads; the computed time passed on selects
// the millisecond ones.
void AndroidNative::Notification::Set(const std::string& message, int addDay, int hour) {
    Set(LocalDayHourToUtcMillis(NowMillis(), addDay, hour), DAY_TYPE, ProductName(), message);
}

// With three integers the second is the interval and the hour comes last. In the overload with two
// integers, the second is the hour.
void AndroidNative::Notification::Set(const std::string& message, int addDay, int intervalDay,
                                      int hour) {
    // DAY_MILLIS is 64-bit, so the product is too. An interval of 30 days is 2,592,000,000 ms,
    // more than a 32-bit int holds.
    Set(LocalDayHourToUtcMillis(NowMillis(), addDay, hour), intervalDay * DAY_MILLIS, DAY_TYPE,
        ProductName(), message);
}

void AndroidNative::Notification::Set(const std::string& titles, const std::string& messages,
                                      int addDay, int intervalDay, int hour,
                                      const std::string& loopKey, int32_t loopIndex) {
    Set(LocalDayHourToUtcMillis(NowMillis(), addDay, hour), intervalDay * DAY_MILLIS, DAY_TYPE,
        titles, messages, loopKey, loopIndex);
}

void AndroidNative::Quit::KillProcess() {
    ClassOf(State().quitUtil, QUIT_UTIL).CallStatic("quit");
}

// Replaces both hooks together: one left empty in `hooks` clears the one set before.
void QuitUtil::SetHooks(Hooks hooks) {
    State().quitHooks = std::move(hooks);
}

void QuitUtil::Quit() {
    // Saving must not keep the app from ending: a failing step is logged and the rest goes on.
    auto run = [](const std::function<void()>& step, const char* what) {
        // Calling an empty std::function would throw std::bad_function_call, so an unset hook is
        // passed over without a log entry.
        if (!step) return;
        try {
            step();
        } catch (const std::exception& e) {
            Log::E("QuitUtil", "{0} failed: {1}", what, e.what());
        }
    };
    // Works on a copy, so a step that calls SetHooks does not replace the function being run.
    const Hooks hooks = State().quitHooks;
    run(hooks.storeQuitTime, "storing the quit time");
    run(hooks.saveRecords, "saving the records");
    // The delay leaves time for work the hooks have started, such as fetching the network time,
    // before the application ends.
    TaskHelper::Create<CoroutineTask>()
        ->Delay(QUIT_DELAY)
        .Do([] {
            // The app is looked up when the delayed step runs, not captured now, as it may be gone
            // by then.
            if (engine::App* app = engine::App::TryCurrent()) app->Quit();
        })
        .Execute();
}

}  // namespace BaseFramework

// --- the plug-in object ---

engine::JavaObject AndroidNative::currentActivity() {
    // The qualified name is needed: a plain currentActivity() here would call itself. Both classes
    // thus share one cached activity.
    return BaseFramework::AndroidNative::currentActivity();
}

engine::JavaObject& AndroidNative::_nativeObj() {
    auto& s = BaseFramework::State();
    if (!s.nativeObj) {
        engine::JavaObject made(NATIVE_CLASS);
        made.Call("setContext", currentActivity());
        // Stored once setContext has returned. If that call throws, the slot stays null and the
        // next use builds a new object, so one without its context is not kept.
        s.nativeObj = made;
    }
    return s.nativeObj;
}

// The first call to this or GetUUID also creates the plug-in object, so it can raise errors from
// construction or setContext as well as its own.
int32_t AndroidNative::GetVersionCode() {
    return _nativeObj().Call<int32_t>("getVersionCode");
}

std::string AndroidNative::GetUUID() {
    return _nativeObj().Call<std::string>("getUUID");
}
