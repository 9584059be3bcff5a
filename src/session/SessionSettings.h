#pragma once

namespace session {

/// Hands the economy and records code its settings: the default key of the file cipher
/// ("crypto.rijndaelDefaultKey") and the address whose "Date" header gives network time
/// ("time.webTimeUrl"). Call after the settings are loaded.
void ApplySessionSettings();

}  // namespace session
