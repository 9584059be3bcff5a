#pragma once

#include <string>

#include "engine/services/settings/Settings.h"

namespace gametest {

/// The cipher settings the cash-server tests use (16-character key and IV, 12-character salt).
inline constexpr const char* kCashKey = "T3stKey012345678";
inline constexpr const char* kCashIv = "T3stIv0123456789";
inline constexpr const char* kCashSalt = "T3stSalt0123";

/// Points the cash client at `url` (nothing listens on port 9 of loopback) with the test cipher
/// settings.
inline void UseCashTestSettings(const std::string& url = "http://127.0.0.1:9/api") {
    auto& s = engine::Settings::Current();
    s.Set("cash.url", url);
    s.Set("cash.key", kCashKey);
    s.Set("cash.iv", kCashIv);
    s.Set("cash.salt", kCashSalt);
}

}  // namespace gametest
