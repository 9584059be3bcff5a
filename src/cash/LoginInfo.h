#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/json/Json.h"

namespace cash {

/// The login body: a description of the device, members in their wire order.
struct LoginInfo {
    static constexpr const char* kTypeName = "LoginInfo";

    int32_t type = 1;
    std::string bundle_id;
    int32_t bundle_version = 0;
    std::string d_udid;
    std::string d_timezone;
    std::string d_timezone_str;
    float d_lat = 0;
    float d_lng = 0;
    std::string d_location;
    std::string d_language;
    std::string d_country;
    std::string d_idfa;
    std::string appsflyer_id;
    std::string d_os = "android";

    ENGINE_JSON_FIELDS(LoginInfo, type, bundle_id, bundle_version, d_udid, d_timezone,
                       d_timezone_str, d_lat, d_lng, d_location, d_language, d_country, d_idfa,
                       appsflyer_id, d_os)

    /// Fills the record from the app (setting "app.bundleId", the native version code), the
    /// device record and the device services, then switches the location service off (the next
    /// attempt switches it on again).
    static LoginInfo GetDefault();
    /// The offset part of a time zone's display name: "(UTC+08:00) Beijing" → "+08:00",
    /// "GMT-05:00" → "-05:00", "UTC" → "UTC"; empty when the name starts with a space or is empty.
    static std::string TimeZoneOffset(std::string_view displayName);
};

}  // namespace cash
