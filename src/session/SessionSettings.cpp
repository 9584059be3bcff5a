/*
 * Passes two settings on to the code that uses them. Both checks only write a log line: the value
 * is handed on and the start continues whatever they find.
 */
#include "session/SessionSettings.h"

#include "core/GameLog.h"
#include "engine/services/settings/Settings.h"
#include "session/store/RijndaelCryptUtil.h"
#include "session/time/TimeUtil.h"

namespace session {

void ApplySessionSettings() {
    const engine::Settings& settings = engine::Settings::Current();
    std::string key = settings.GetString("crypto.rijndaelDefaultKey");
    // The size counts bytes, so a character outside ASCII counts more than once in UTF-8 and fails
    // the check.
    if (key.size() != 32) {
        // The value itself is a secret: only its length is told.
        core::gamelog::Error(
            "RijndaelCryptUtil",
            "crypto.rijndaelDefaultKey must be 32 characters, not " + std::to_string(key.size()));
    }
    RijndaelCryptUtil::SetDefaultKey(std::move(key));

    std::string webTime = settings.GetString("time.webTimeUrl");
    if (webTime.empty()) {
        core::gamelog::Error("TimeUtil",
                             "time.webTimeUrl is not set: network time comes only from the "
                             "login answer");
    }
    TimeUtil::SetWebTimeUrl(std::move(webTime));
}

}  // namespace session
