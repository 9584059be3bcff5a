#include "engine/services/Services.h"

#include <cstdlib>
#include <memory>

#include "engine/core/App.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/keystore/KeyStore.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/settings/Settings.h"

namespace engine {

namespace {

struct ServicesState {
    std::filesystem::path dataDir;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<KeyStore> keys;
};

ServicesState& State() {
    return App::Current().State<ServicesState>();
}

}  // namespace

std::filesystem::path Services::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "eggidle";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "eggidle";
    return std::filesystem::current_path() / "eggidle-data";
}

Status Services::Start(const ServicesOptions& options) {
    auto& st = State();
    std::filesystem::path settings =
        options.settingsFile.empty() ? std::filesystem::path(options.assetsDir) / "settings.json"
                                     : std::filesystem::path(options.settingsFile);
    (void)Settings::Current().Load(settings);

    std::filesystem::path dir =
        options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        ServiceLog(LogType::Error, "[Services] cannot create the data directory " + dir.string() +
                                       ": " + ec.message());
        return Error{"cannot create the data directory " + dir.string() + ": " + ec.message()};
    }
    // Player data is private to the player.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (st.dataDir != dir) {
        st.prefs.reset();
        st.keys.reset();
    }
    st.dataDir = dir;
    return {};
}

void Services::Shutdown() {
    App* app = App::TryCurrent();
    if (!app) return;
    if (auto* st = app->FindState<ServicesState>(); st && st->prefs) {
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

PrefsStore& Services::Prefs() {
    auto& st = State();
    if (!st.prefs) {
        if (st.dataDir.empty())
            ServiceLog(LogType::Warning,
                       "[Services] no data directory set; preferences live in memory only");
        st.prefs = std::make_unique<PrefsStore>(st.dataDir.empty() ? std::filesystem::path{}
                                                                   : st.dataDir / "prefs.db");
    }
    return *st.prefs;
}

KeyStore& Services::Keys() {
    auto& st = State();
    if (!st.keys)
        st.keys = std::make_unique<KeyStore>(st.dataDir.empty() ? std::filesystem::path{}
                                                                : st.dataDir / "keystore");
    return *st.keys;
}

}  // namespace engine
