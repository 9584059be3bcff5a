#pragma once

#include <filesystem>

namespace engine {
class PrefsStore;
class KeyStore;
}  // namespace engine

/// Where the player's files live: the preferences store "prefs.db" and the protected key file
/// "keystore" of the data directory. Until a directory is chosen the store lives in memory and
/// nothing can be sealed.
class PlayerStorage {
  public:
    /// Opens the store and the key store in `dir` (made when missing). Records already loaded
    /// stay as they are; call before the first record is touched.
    static void SetDataDirectory(const std::filesystem::path& dir);
    static const std::filesystem::path& dataDirectory();

    static engine::PrefsStore& prefs();
    /// Null until a data directory is set.
    static engine::KeyStore* keys();
};
