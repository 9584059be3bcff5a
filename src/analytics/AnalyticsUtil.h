#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BaseFramework {

/// One attribute value of an analytics event: a number or a text, or absent (which makes the
/// whole event fail, as a missing value does on the phone: logged, sent nowhere).
class AnalyticsValue {
  public:
    AnalyticsValue(int32_t v) : text_(std::to_string(v)) {}  // NOLINT
    AnalyticsValue(int64_t v) : text_(std::to_string(v)) {}  // NOLINT
    AnalyticsValue(std::string v) : text_(std::move(v)) {}   // NOLINT
    AnalyticsValue(const char* v)
        : text_(v ? std::optional<std::string>(v) : std::nullopt) {}  // NOLINT
    AnalyticsValue(std::nullopt_t) {}                                 // NOLINT
    template <class T>
    AnalyticsValue(const std::optional<T>& v) {  // NOLINT
        if (v) *this = AnalyticsValue(*v);
    }
    const std::optional<std::string>& text() const { return text_; }

  private:
    std::optional<std::string> text_;
};

/// The one entry point of gameplay events: each goes to the Umeng SDK and to the Rangers event
/// log, then to the engine's console. Failures are logged and swallowed. Main thread.
class AnalyticsUtil {
  public:
    using Attributes = std::vector<std::pair<std::string, AnalyticsValue>>;

    static void Log(const std::string& name);
    static void Log(const std::string& name, const std::string& key, const AnalyticsValue& value);
    static void Log(const std::string& name, const Attributes& attributes);
};

/// The Umeng SDK as the game calls it (its Java class, registered by the platform).
class UmengAnalytics {
  public:
    static constexpr const char* JAVA_CLASS = "com.umeng.analytics.UmengAgent";
    /// Starts the SDK: app key, channel, push secret (the game manager does it once).
    static void Init(const std::string& appKey, const std::string& channel,
                     const std::string& pushSecret);
    static void Event(const std::string& name);
    static void Event(const std::string& name,
                      const std::map<std::string, std::string>& attributes);
};

}  // namespace BaseFramework
