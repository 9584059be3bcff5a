#include "engine/services/Services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>

#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/services/common/ServiceLog.h"
#include "engine/services/keystore/KeyStore.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/settings/Settings.h"

namespace engine {

namespace {

struct ServicesState {
    std::filesystem::path dataDir;
    bool readOnly = false;
    std::unique_ptr<PrefsStore> prefs;
    // The store being opened on a worker (OpenPrefsAhead); taken by the first Prefs().
    std::future<std::unique_ptr<PrefsStore>> opening;
    // Shared with the worker that reads or makes its key ahead (OpenPrefsAhead).
    std::shared_ptr<KeyStore> keys;
    std::future<void> keying;
    int lockFd = -1;
    void TakeOpened() {
        if (opening.valid()) prefs = opening.get();
    }
    ~ServicesState() {
        if (keying.valid()) keying.wait();
        TakeOpened();
        prefs.reset();  // its last write happens while the save is still ours
        keys.reset();
        if (lockFd >= 0) ::close(lockFd);
    }
};

/// Makes `dir` when it is not there: its parents with the usual mode, itself private (0700).
/// A directory that exists is left exactly as it is: it may be /tmp or the player's home.
Status MakeDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return {};
    // The error is not looked at: if a parent is still missing, mkdir fails and its errno gives
    // the reason.
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // EEXIST is let through because something may have appeared since the first test; the check
    // below then tells a directory from a file.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Error{"cannot create the data directory " + dir.string() + ": " +
                     std::strerror(errno)};
    if (!std::filesystem::is_directory(dir, ec))
        return Error{"the data directory " + dir.string() + " is not a directory"};
    return {};
}

ServicesState& State() {
    return App::Current().State<ServicesState>();
}

}  // namespace

std::filesystem::path Services::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored: "/data" gives /data/eggidle, while "data" falls through
    // to HOME.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "eggidle";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "eggidle";
    return std::filesystem::current_path() / "eggidle-data";
}

std::filesystem::path Services::UserSettingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "eggidle" / "settings.json";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::filesystem::path(home) / ".config" / "eggidle" / "settings.json";
    return {};
}

std::filesystem::path Services::InstalledAssetsDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto dir = (self.parent_path() / ".." / "share" / "eggidle").lexically_normal();
    if (!std::filesystem::is_regular_file(dir / "settings.json", ec)) return {};
    return dir;
}

Status Services::Start(const ServicesOptions& options) {
    auto& st = State();
    // Settings the game cannot use are an error when they are required: Load says "cannot read
    // FILE" when the file cannot be opened, else what is wrong inside it.
    auto refuse = [&](const std::filesystem::path& file, const Status& loaded) -> Status {
        if (loaded.ok() || !options.settingsRequired) return {};
        if (loaded.error().rfind("cannot read", 0) == 0)
            return Error{"cannot read the settings file " + file.string() +
                         (errno ? std::string(": ") + std::strerror(errno) : std::string())};
        return Error{"the settings file " + file.string() + " is not usable: " + loaded.error()};
    };
    errno = 0;
    if (options.settingsFile.empty()) {
        const auto shipped = std::filesystem::path(options.assetsDir) / "settings.json";
        if (Status bad = refuse(shipped, Settings::Current().Load(shipped)); !bad.ok()) return bad;
        // The player's own values over the shipped ones; --settings names a whole document and
        // takes none.
        std::error_code ec;
        if (auto user = UserSettingsFile(); !user.empty() && std::filesystem::exists(user, ec)) {
            errno = 0;
            if (Status bad = refuse(user, Settings::Current().Overlay(user)); !bad.ok()) return bad;
        }
    } else {
        if (Status bad =
                refuse(options.settingsFile, Settings::Current().Load(options.settingsFile));
            !bad.ok())
            return bad;
    }

    std::filesystem::path dir =
        options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::error_code ec;
    if (options.readOnly) {
        if (!std::filesystem::is_directory(dir, ec))
            return Error{"there is no data directory " + dir.string()};
    } else if (Status made = MakeDataDir(dir); !made.ok()) {
        ServiceLog(LogType::Error, "[Services] " + made.error());
        return made;
    }
    if (st.dataDir != dir || st.readOnly != options.readOnly) {
        st.TakeOpened();
        st.prefs.reset();
        st.keys.reset();
    }
    st.dataDir = dir;
    st.readOnly = options.readOnly;
    return {};
}

DataDirLock Services::LockDataDir(std::string& error) {
    auto& st = State();
    if (st.lockFd >= 0) return DataDirLock::Taken;
    if (st.dataDir.empty()) {
        error = "no data directory";
        return DataDirLock::Failed;
    }
    // The lock is on the directory itself, held through this descriptor: a lock file could be
    // deleted under a running game and let a second one open the same save.
    const auto& file = st.dataDir;
    int fd = ::open(file.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return DataDirLock::Failed;
    }
    // flock, not fcntl locks: it belongs to this open file, so SQLite's own fcntl locks on the
    // files of the directory never release it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            error = "the game is already running with the save in " + st.dataDir.string();
            return DataDirLock::InUse;
        }
        error = "cannot lock " + file.string() + ": " + std::strerror(e);
        return DataDirLock::Failed;
    }
    st.lockFd = fd;
    return DataDirLock::Taken;
}

void Services::Shutdown() {
    App* app = App::TryCurrent();
    if (!app) return;
    auto* st = app->FindState<ServicesState>();
    if (st) st->TakeOpened();
    if (st && st->prefs) {
        st->prefs->Flush();
        st->prefs->WaitForWrites();
    }
}

std::filesystem::path Services::DataDir() {
    App* app = App::TryCurrent();
    if (!app) return {};
    auto* st = app->FindState<ServicesState>();
    return st ? st->dataDir : std::filesystem::path{};
}

namespace {

std::filesystem::path PrefsFile(const ServicesState& st) {
    return st.dataDir.empty() ? std::filesystem::path{} : st.dataDir / "prefs.db";
}

PrefsStore::Options PrefsOptions(const ServicesState& st) {
    PrefsStore::Options options;
    options.readOnly = st.readOnly;
    return options;
}

}  // namespace

void Services::OpenPrefsAhead() {
    auto& st = State();
    if (st.prefs || st.opening.valid() || st.dataDir.empty()) return;
    // The worker makes the store and hands it over; nothing else of the application is
    // touched there (the store logs a failure to open through the thread-safe console).
    st.opening = std::async(std::launch::async, [file = PrefsFile(st), options = PrefsOptions(st),
                                                 trace = App::Current().startupTrace()] {
        StartupTrace::NameThisThread("save");
        TraceSpan span(trace, "services: open the save");
        return std::make_unique<PrefsStore>(file, options);
    });
    if (st.readOnly) return;  // a reader never makes a key
    if (!st.keys) st.keys = std::make_shared<KeyStore>(st.dataDir / "keystore");
    st.keying =
        std::async(std::launch::async, [keys = st.keys, trace = App::Current().startupTrace()] {
            StartupTrace::NameThisThread("keys");
            TraceSpan span(trace, "services: the key");
            keys->Prepare();
        });
}

PrefsStore& Services::Prefs() {
    auto& st = State();
    st.TakeOpened();
    if (!st.prefs) {
        if (st.dataDir.empty())
            ServiceLog(LogType::Warning,
                       "[Services] no data directory set; preferences live in memory only");
        st.prefs = std::make_unique<PrefsStore>(PrefsFile(st), PrefsOptions(st));
    }
    return *st.prefs;
}

KeyStore& Services::Keys() {
    auto& st = State();
    if (!st.keys)
        st.keys = std::make_shared<KeyStore>(st.dataDir.empty() ? std::filesystem::path{}
                                                                : st.dataDir / "keystore");
    return *st.keys;
}

}  // namespace engine
