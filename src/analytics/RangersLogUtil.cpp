/*
 * Passes events to the Rangers Java class once Init has succeeded; a flag held by the application
 * gates each logging method. Attributes travel as JSON text. No method here catches exceptions, so
 * a failing Java call reaches the caller.
 */
#include "analytics/RangersLogUtil.h"

#include <nlohmann/json.hpp>

#include "_Base/native/AndroidNative.h"
#include "engine/core/App.h"
#include "engine/services/native/JavaBridge.h"

namespace BaseFramework {

namespace {

struct RangersState {
    bool isInited = false;
};

RangersState& State() {
    return engine::App::Current().State<RangersState>();
}

}  // namespace

bool RangersLogUtil::isInited() {
    return State().isInited;
}

void RangersLogUtil::Init(const std::string& app_id, const std::string& channerl, bool debug) {
    engine::JavaClass(JAVA_CLASS)
        .CallStatic("Init", BaseFramework::AndroidNative::currentActivity(), app_id, channerl,
                    debug);
    // Set only after the Java call returns: if that throws, the flag stays false and later events
    // are skipped silently.
    State().isInited = true;
}

void RangersLogUtil::LogEvent(const std::string& name) {
    if (!isInited()) return;
    engine::JavaClass(JAVA_CLASS).CallStatic("LogEvent", name);
}

void RangersLogUtil::LogEvent(const std::string& name,
                              const std::map<std::string, std::string>& attributes) {
    if (!isInited()) return;
    // Starting from an object, not from the default null value, makes an empty map go over as {}
    // instead of null. Values stay texts: a level of 3 becomes {"level":"3"}.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [k, v] : attributes) object[k] = v;
    // dump throws on text that is not valid UTF-8.
    engine::JavaClass(JAVA_CLASS).CallStatic("LogEventDic", name, object.dump());
}

void RangersLogUtil::LogEventPurchase(const std::string& type, const std::string& name,
                                      const std::string& id, int32_t num,
                                      const std::string& channel, const std::string& currency,
                                      bool isSuccess, int32_t amount) {
    if (!isInited()) return;
    engine::JavaClass(JAVA_CLASS)
        .CallStatic("LogEventPurchase", type, name, id, num, channel, currency, isSuccess, amount);
}

}  // namespace BaseFramework
