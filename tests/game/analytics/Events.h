#pragma once

// The gameplay events a test's game logged, read from the console line AnalyticsUtil writes for
// each ("[AnalyticsUtil]:name:" + name, then ",dic:{[key, value]}" when it has an attribute).

#include <string>
#include <vector>

#include "analytics/AnalyticsUtil.h"
#include "engine/services/native/JavaBridge.h"
#include "support/TestKit.h"

namespace eventtest {

/// Each event since `log` was made, as "name", or "name:value" of its first attribute.
inline std::vector<std::string> Events(const testkit::LogCapture& log);

/// The gameplay events of the current application from now on. Without the SDK stand-ins an
/// event fails at the Umeng call and never reaches its console line; this puts a Umeng class in
/// place that takes every event and keeps nothing.
class EventLog {
  public:
    EventLog() {
        auto umeng =
            engine::JavaRegistry::Current().Define(BaseFramework::UmengAnalytics::JAVA_CLASS);
        for (const char* method : {"init", "onEvent", "onEventObject"})
            umeng.Static(method, [](const engine::JavaArgs&) { return engine::JavaValue(); });
    }
    std::vector<std::string> events() const { return Events(log_); }

  private:
    testkit::LogCapture log_;
};

inline std::vector<std::string> Events(const testkit::LogCapture& log) {
    const std::string head = "[AnalyticsUtil]:name:";
    std::vector<std::string> out;
    for (const auto& line : log.lines()) {
        const std::string& m = line.message;
        const size_t at = m.find(head);
        if (at == std::string::npos) continue;
        std::string rest = m.substr(at + head.size());
        const size_t dic = rest.find(",dic:{[");
        if (dic == std::string::npos) {
            out.push_back(rest);
            continue;
        }
        const size_t comma = rest.find(", ", dic);
        const size_t close = rest.find(']', dic);
        std::string value = comma == std::string::npos || close == std::string::npos
                                ? std::string()
                                : rest.substr(comma + 2, close - comma - 2);
        out.push_back(rest.substr(0, dic) + ":" + value);
    }
    return out;
}

}  // namespace eventtest
