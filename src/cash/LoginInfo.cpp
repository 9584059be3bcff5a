#include "cash/LoginInfo.h"

#include <exception>

#include "_Base/log/Log.h"
#include "_Base/native/AndroidNative.h"
#include "engine/services/device/Device.h"
#include "engine/services/settings/Settings.h"
#include "session/records/PlayerData.h"

using session::DeviceInfo;
using session::PlayerData;

namespace cash {

std::string LoginInfo::TimeZoneOffset(std::string_view displayName) {
    std::string_view first = displayName.substr(0, displayName.find(' '));
    std::string piece;
    for (char c : first)
        if (c != '(' && c != ')') piece += c;
    // "+" is tried before "-". For "(UTC+08:00) Beijing" the piece is "UTC+08:00", the sign sits
    // at index 3 and "+08:00" is returned.
    for (char sign : {'+', '-'}) {
        const size_t at = piece.find(sign);
        if (at == std::string::npos) continue;
        // A second sign of the same kind ends the offset: "A+1+2" gives "+1".
        const size_t next = piece.find(sign, at + 1);
        return sign +
               piece.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    }
    return piece;
}

LoginInfo LoginInfo::GetDefault() {
    LoginInfo info;
    info.bundle_id = engine::Settings::Current().GetString("app.bundleId", "com.eggidle.game");
    // A missing native class throws, as on a phone; the login still goes out, with what is known.
    try {
        info.bundle_version = AndroidNative::GetVersionCode();
    } catch (const std::exception& e) {
        BaseFramework::Log::E("LoginInfo", std::string("no version code: ") + e.what());
    }
    const DeviceInfo& device = PlayerData::deviceInfo();
    info.d_udid = device.udid;
    info.d_timezone_str = engine::Device::TimeZoneDisplayName();
    info.d_timezone = TimeZoneOffset(info.d_timezone_str);
    // Without a fix both coordinates stay 0.
    if (auto fix = engine::LocationService::LastFix()) {
        info.d_lat = static_cast<float>(fix->latitude);
        info.d_lng = static_cast<float>(fix->longitude);
    }
    info.d_location = engine::Device::RegionCode();
    info.d_country = info.d_location;
    try {
        info.d_language = BaseFramework::AndroidNative::Local::GetLanguage("en");
    } catch (const std::exception& e) {
        BaseFramework::Log::E("LoginInfo", std::string("no device language: ") + e.what());
        info.d_language = "en";
    }
    info.d_idfa = device.idfa;
    // Stopped only after the last fix has been read above.
    engine::LocationService::Stop();
    return info;
}

}  // namespace cash
