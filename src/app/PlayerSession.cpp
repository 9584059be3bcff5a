#include "app/PlayerSession.h"

#include <cstdio>

#include "_Base/localization/Localization.h"
#include "app/EmbeddedServer.h"
#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/settings/Settings.h"
#include "session/SessionSettings.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

namespace app {
namespace {

// Made after the records, so the application destroys it before them: the records and the store
// are still there when it saves.
struct PlayerSessionGuard {
    std::shared_ptr<SessionEnd> end;
    ~PlayerSessionGuard() {
        PlayerData::SaveAllAndFlush();
        engine::Services::Shutdown();
        // Read last, so an error from the steps above is included.
        if (end) end->saveError = engine::Services::Prefs().writeError();
    }
};

/// The player's language, before the first template is built: --language, else the `language`
/// setting, else the locale.
void StartLanguage(const Options& options) {
    const auto* setting = engine::Settings::Current().Find("language");
    const std::string chosen =
        setting && setting->is_string() ? setting->get<std::string>() : std::string();
    BaseFramework::Localization::Start(
        BaseFramework::Localization::PickLanguage(options.language, chosen));
}

int Refuse(const std::string& why) {
    std::fprintf(stderr, "eggidle: %s\n", why.c_str());
    return 2;
}

/// How BeginPlayerSession went (absent: it did not run in this application).
struct SessionBegun {
    std::optional<int> code;
};

}  // namespace

int BeginPlayerSession(const Options& options) {
    SessionBegun& begun = engine::App::Current().State<SessionBegun>();
    if (begun.code) return *begun.code;
    begun.code = 2;
    engine::ServicesOptions services;
    services.dataDir = options.dataDir;
    services.settingsFile = options.settingsFile;
    if (!options.assetsDir.empty()) services.assetsDir = options.assetsDir;
    services.settingsRequired = true;
    engine::TraceSpan servicesSpan("services: settings, data directory");
    if (auto status = engine::Services::Start(services); !status.ok())
        return Refuse(status.error());
    std::string error;
    if (engine::Services::LockDataDir(error) != engine::DataDirLock::Taken) return Refuse(error);
    engine::Services::OpenPrefsAhead();
    servicesSpan.End();
    BeginEmbeddedServer();
    // Before the window: its title is the game's name in the player's language.
    StartLanguage(options);
    return *(begun.code = 0);
}

int StartPlayerSession(const Options& options, std::shared_ptr<SessionEnd> end) {
    if (int code = BeginPlayerSession(options); code != 0) return code;
    engine::TraceSpan saveSpan("services: the save");
    const engine::PrefsStore& store = engine::Services::Prefs();
    if (store.state() == engine::PrefsStore::State::Refused)
        return Refuse(store.openError() + "; the save was left as it is, try again later");
    saveSpan.End();
    {
        engine::TraceSpan span("embedded server");
        StartEmbeddedServer();
    }
    session::ApplySessionSettings();
    engine::TraceSpan recordsSpan("player records");
    PlayerData::LoadAll();
    recordsSpan.End();
    engine::App::Current().State<PlayerSessionGuard>().end = std::move(end);
    return 0;
}

}  // namespace app
