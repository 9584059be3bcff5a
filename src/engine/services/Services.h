#pragma once

#include <filesystem>
#include <string>

#include "engine/services/common/Result.h"

namespace engine {

class PrefsStore;
class KeyStore;

struct ServicesOptions {
    /// The settings file (--settings); empty: `<assetsDir>/settings.json` with the player's
    /// override (UserSettingsFile()) laid over it when there is one.
    std::string settingsFile;
    /// The player's data directory (--data-dir); empty: DefaultDataDir().
    std::string dataDir;
    /// Where the shipped assets are (for the default settings file).
    std::string assetsDir = "assets";
    /// Only look: the data directory must exist and is not changed, the preferences store is
    /// opened read-only (never created, written or moved aside).
    bool readOnly = false;
    /// The settings must be read: Start fails, saying why, when the file cannot be read or is
    /// not a settings document (the game: it must not run on silent fallbacks).
    bool settingsRequired = false;
};

/// What taking the data directory's lock gave.
enum class DataDirLock {
    Taken,
    InUse,   ///< another process holds it: a game is running on this save
    Failed,  ///< the lock file cannot be made
};

/// Start-up and shutdown of the engine services, and the process-wide instances they keep on
/// the application (the preferences store, the key store, the settings, the data directory).
///
/// Until Start runs (tests that never call it), there is no data directory: the preferences store
/// lives in memory and the key store refuses to seal, so nothing a test does can reach the
/// player's real files.
class Services {
  public:
    /// Loads the settings and fixes the data directory. A directory that is not there is made
    /// with mode 0700; one that is there keeps its mode. A settings file that cannot be read is
    /// logged and leaves the settings empty (every value then takes its fallback), unless the
    /// settings are required; the call fails then, and when the data directory cannot be made
    /// (or, read-only, is not there).
    static Status Start(const ServicesOptions& options);
    /// Takes an exclusive lock on the data directory itself for the application's life, so two
    /// games never write one save (no file in it can be deleted to break the lock). Call after
    /// Start. `error` says why when it is not Taken.
    static DataDirLock LockDataDir(std::string& error);
    /// Flushes the preferences store and waits until it is on disk. Safe to call twice.
    static void Shutdown();

    /// The data directory given to Start; empty before.
    static std::filesystem::path DataDir();
    /// `$XDG_DATA_HOME/eggidle`, else `$HOME/.local/share/eggidle`.
    static std::filesystem::path DefaultDataDir();
    /// The player's settings override: `$XDG_CONFIG_HOME/eggidle/settings.json`, else
    /// `$HOME/.config/eggidle/settings.json`; empty when neither variable is usable.
    static std::filesystem::path UserSettingsFile();
    /// The assets an installed program ships with: `<its bin/>/../share/eggidle`, when that
    /// holds a settings.json; empty for a program run from its build tree. Relative to the
    /// program, not to a prefix fixed at build time, so a tree moved elsewhere still works.
    static std::filesystem::path InstalledAssetsDir();

    /// The application's preferences store, `<data-dir>/prefs.db`, opened on first use.
    static PrefsStore& Prefs();
    /// Starts opening the preferences store on a worker thread, so that a first start's synced
    /// creation of the file runs while the window opens; Prefs() then takes it, waiting if it
    /// must. The key store's key is read (or, at a first start, made and synced) on another
    /// worker at the same time; its first Seal or Open waits for it. Call from the main thread
    /// after LockDataDir (the save is ours by then).
    static void OpenPrefsAhead();
    /// The application's protected key store, `<data-dir>/keystore`.
    static KeyStore& Keys();
};

}  // namespace engine
