#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace BaseFramework {

/// The Rangers event log, through its Java class. Every call does nothing until Init has run.
/// Main thread.
class RangersLogUtil {
  public:
    static constexpr const char* JAVA_CLASS = "com.bytedance.applog.RangersLogUtil";

    static bool isInited();
    static void Init(const std::string& app_id, const std::string& channerl, bool debug);
    static void LogEvent(const std::string& name);
    /// The attributes go over as one compact JSON object text.
    static void LogEvent(const std::string& name,
                         const std::map<std::string, std::string>& attributes);
    static void LogEventPurchase(const std::string& type, const std::string& name,
                                 const std::string& id, int32_t num, const std::string& channel,
                                 const std::string& currency, bool isSuccess, int32_t amount);
};

}  // namespace BaseFramework
