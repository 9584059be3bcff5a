/*
 * Answers the game's plug-in calls on the desktop through handlers registered by class name in the
 * current application's Java registry. Handlers read their arguments by position, so the indices
 * used here must match the order in which the caller passes them. Notification calls share one
 * application-scoped schedule: setting appends to it, cancelling empties it, and an entry is
 * logged and kept but not fired from here. The remaining handlers look things up when called, in
 * the streaming folder, the device services or, for a new object, the machine id.
 */
#include "sdk/native/NativePlugins.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/device/Device.h"
#include "engine/services/native/JavaBridge.h"

namespace sdk {

namespace {

using engine::JavaArgs;
using engine::JavaValue;

// Drops the text when no application is current, as there is then no console to write to.
void Line(engine::LogType type, const std::string& text) {
    if (engine::App* app = engine::App::TryCurrent()) app->console().Write(type, text);
}

// A refused name, a missing file and a file that cannot be opened all give the caller the same
// empty value; only the refusal is logged. An empty file is different: it gives a byte array of
// length zero.
JavaValue LoadBytes(const JavaArgs& args) {
    const std::string name = args.Get<std::string>(0);
    // Names come from package manifests, which are outside input: only plain relative paths
    // inside the streaming folder are read.
    if (!engine::resources::IsSafeResourcePath(name) || name.empty()) {
        Line(engine::LogType::Warning, "[AssetBundleUtil] refused package name '" + name + "'");
        return JavaValue();
    }
    auto path = engine::resources::Resources::Current().root() / kStreamingFolder / name;
    // With an error code passed in, a failed query of the path counts as "not a regular file"
    // instead of throwing out of the handler.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return JavaValue();
    std::ifstream in(path, std::ios::binary);
    if (!in) return JavaValue();
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration. Stream-buffer iterators copy raw bytes, so whitespace and zero bytes survive.
    engine::JavaBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return JavaValue();
    return JavaValue(std::move(bytes));
}

void Schedule(ScheduledNotification n) {
    Line(engine::LogType::Log,
         "[NotificationUtil] at " + std::to_string(n.triggerAtMillis) +
             (n.intervalMillis ? " every " + std::to_string(n.intervalMillis) + " ms"
                               : std::string()) +
             " type " + std::to_string(n.type) + ": " + n.title + " / " + n.text);
    // Comes after the log line because the move leaves the title and text of `n` unspecified.
    NotificationSchedule::Current().entries.push_back(std::move(n));
}

// A device identifier that stays the same on this machine and says nothing about it: a digest of
// the machine id with this application's own prefix, else a random one for this run.
std::string DeviceId() {
    std::ifstream in("/etc/machine-id");
    std::string machine;
    // Changing the prefix changes the identifier of every machine, so a returning player would
    // look like a new device.
    if (in && std::getline(in, machine) && !machine.empty())
        return engine::crypto::Md5Hex("eggidle-device:" + machine);
    // Each call draws another one, so without a machine id two AndroidNative objects report
    // different identifiers.
    return engine::crypto::NewGuid();
}

// State of one AndroidNative object. The uuid is filled in once by the constructor handler, so
// getUUID keeps its answer for the object's life.
class AndroidNativePeer : public engine::JavaPeer {
  public:
    engine::JavaObject context;
    std::string uuid;
};

}  // namespace

NotificationSchedule& NotificationSchedule::Current() {
    return engine::App::Current().State<NotificationSchedule>();
}

void RegisterNativePlugins() {
    auto& reg = engine::JavaRegistry::Current();

    reg.Define(kAssetBundleUtil).Static("loadBytes", LoadBytes);

    reg.Define(kLocaleUtil)
        .Static("getCountry",
                [](const JavaArgs&) { return JavaValue(engine::Device::RegionCode()); })
        .Static("getLanguage",
                [](const JavaArgs&) { return JavaValue(engine::Device::LanguageCode()); });

    reg.Define(kNotificationUtil)
        .Static("initContextInfo",
                [](const JavaArgs& a) {
                    auto& s = NotificationSchedule::Current();
                    // Argument 0 is not read; the class name is the second argument.
                    s.activityClass = a.Get<std::string>(1);
                    s.initialised = true;
                    return JavaValue();
                })
        .Static("setNotification",
                [](const JavaArgs& a) {
                    ScheduledNotification n;
                    // Read as 64 bits: a signed 32-bit count of milliseconds runs out after about
                    // 24.8 days.
                    n.triggerAtMillis = a.Get<int64_t>(0);
                    n.type = a.Get<int32_t>(1);
                    n.title = a.Get<std::string>(2);
                    n.text = a.Get<std::string>(3);
                    Schedule(std::move(n));
                    return JavaValue();
                })
        .Static("setNotificationRepeating",
                [](const JavaArgs& a) {
                    ScheduledNotification n;
                    n.triggerAtMillis = a.Get<int64_t>(0);
                    // The interval sits in second place, so type, title and text are each one
                    // index later than in setNotification.
                    n.intervalMillis = a.Get<int64_t>(1);
                    n.type = a.Get<int32_t>(2);
                    n.title = a.Get<std::string>(3);
                    n.text = a.Get<std::string>(4);
                    // The loop key and index count only as a pair. With five or six arguments
                    // neither is read and they stay "" and 0.
                    if (a.size() >= 7) {
                        n.loopKey = a.Get<std::string>(5);
                        n.loopIndex = a.Get<int32_t>(6);
                    }
                    Schedule(std::move(n));
                    return JavaValue();
                })
        .Static("cancelNotification", [](const JavaArgs&) {
            // Removes one-off and repeating entries alike, whatever the arguments; the activity
            // class and the initialised flag stay.
            NotificationSchedule::Current().entries.clear();
            Line(engine::LogType::Log, "[NotificationUtil] cancelled every notification");
            return JavaValue();
        });

    reg.Define(kQuitUtil).Static("quit", [](const JavaArgs&) {
        Line(engine::LogType::Log, "[QuitUtil] quit");
        engine::App::Current().Quit();
        return JavaValue();
    });

    reg.Define(kAndroidNative)
        .Constructor([](const JavaArgs&) {
            auto peer = std::make_shared<AndroidNativePeer>();
            peer->uuid = DeviceId();
            return peer;
        })
        .Method<AndroidNativePeer>("setContext",
                                   [](AndroidNativePeer& self, const JavaArgs& a) {
                                       self.context = a.Get<engine::JavaObject>(0);
                                   })
        .Method<AndroidNativePeer>(
            "getVersionCode",
            [](AndroidNativePeer&, const JavaArgs&) { return int32_t{EGGIDLE_VERSION_CODE}; })
        .Method<AndroidNativePeer>(
            "getUUID", [](AndroidNativePeer& self, const JavaArgs&) { return self.uuid; });
}

}  // namespace sdk
