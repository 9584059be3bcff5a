/*
 * Sends each gameplay event to Umeng, then to Rangers, then to the engine console, all inside one
 * Guard, so an exception in one step skips the steps after it and becomes an error line. The
 * attribute form first turns its values into one text map that both services share. The Umeng
 * Event wrappers let exceptions through to their caller, while Init has a Guard of its own.
 */
#include "analytics/AnalyticsUtil.h"

#include <stdexcept>

#include "_Base/extensions/CollectionExtension.h"
#include "_Base/native/AndroidNative.h"
#include "analytics/RangersLogUtil.h"
#include "engine/core/App.h"
#include "engine/services/native/JavaBridge.h"

namespace BaseFramework {

namespace {

void Console(engine::LogType type, const std::string& line) {
    // TryCurrent gives null when there is no application; the line is then dropped.
    if (auto* app = engine::App::TryCurrent()) app->console().Write(type, line);
}

// The console keeps the event when no SDK is there (a test, a build without the stand-ins).
template <class F>
void Guard(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Console(engine::LogType::Error, std::string("[AnalyticsUtil]:error:") + e.what());
    }
}

}  // namespace

void AnalyticsUtil::Log(const std::string& name) {
    Guard([&] {
        UmengAnalytics::Event(name);
        RangersLogUtil::LogEvent(name);
        Console(engine::LogType::Log, "[AnalyticsUtil]:name:" + name);
    });
}

void AnalyticsUtil::Log(const std::string& name, const std::string& key,
                        const AnalyticsValue& value) {
    Log(name, Attributes{{key, value}});
}

void AnalyticsUtil::Log(const std::string& name, const Attributes& attributes) {
    Guard([&] {
        std::map<std::string, std::string> texts;
        for (const auto& [key, value] : attributes) {
            // Checked before either service is called: one absent value throws here, so neither
            // receives a partial event.
            if (!value.text()) throw std::invalid_argument("the value of '" + key + "' is absent");
            // emplace keeps the first value of a repeated key, and the map sorts by key: {b:1,
            // a:2, b:3} goes out as a=2, b=1.
            texts.emplace(key, *value.text());
        }
        UmengAnalytics::Event(name, texts);
        RangersLogUtil::LogEvent(name, texts);
        Console(engine::LogType::Log,
                "[AnalyticsUtil]:name:" + name +
                    ",dic:" + BaseFramework::DictionaryExtension::ToCustomString(&texts));
    });
}

void UmengAnalytics::Init(const std::string& appKey, const std::string& channel,
                          const std::string& pushSecret) {
    Guard([&] {
        engine::JavaClass(JAVA_CLASS)
            .CallStatic("init", BaseFramework::AndroidNative::currentActivity(), appKey, channel,
                        pushSecret);
    });
}

void UmengAnalytics::Event(const std::string& name) {
    engine::JavaClass(JAVA_CLASS).CallStatic("onEvent", name);
}

void UmengAnalytics::Event(const std::string& name,
                           const std::map<std::string, std::string>& attributes) {
    engine::JavaClass(JAVA_CLASS)
        .CallStatic("onEventObject", name,
                    BaseFramework::AndroidNative::ConvertDictToHashMap(&attributes));
}

}  // namespace BaseFramework
