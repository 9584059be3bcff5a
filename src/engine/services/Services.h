#pragma once

#include <filesystem>
#include <string>

#include "engine/services/Result.h"

namespace engine {

class PrefsStore;
class KeyStore;

struct ServicesOptions {
    /// The settings file (--settings); empty: `<assetsDir>/settings.json`.
    std::string settingsFile;
    /// The player's data directory (--data-dir); empty: DefaultDataDir().
    std::string dataDir;
    /// Where the shipped assets are (for the default settings file).
    std::string assetsDir = "assets";
};

/// Start-up and shutdown of the engine services, and the process-wide instances they keep on
/// the application (the preferences store, the key store, the settings, the data directory).
///
/// Until Start runs (tests that never call it), there is no data directory: the preferences store
/// lives in memory and the key store refuses to seal, so nothing a test does can reach the
/// player's real files.
class Services {
  public:
    /// Loads the settings and fixes the data directory (created if needed). A settings file that
    /// cannot be read is logged and leaves the settings empty (every value then takes its
    /// fallback); the call fails only when the data directory cannot be made.
    static Status Start(const ServicesOptions& options);
    /// Flushes the preferences store and waits until it is on disk. Safe to call twice.
    static void Shutdown();

    /// The data directory given to Start; empty before.
    static std::filesystem::path DataDir();
    /// `$XDG_DATA_HOME/eggidle`, else `$HOME/.local/share/eggidle`.
    static std::filesystem::path DefaultDataDir();

    /// The application's preferences store, `<data-dir>/prefs.db`, opened on first use.
    static PrefsStore& Prefs();
    /// The application's protected key store, `<data-dir>/keystore`.
    static KeyStore& Keys();
};

}  // namespace engine
