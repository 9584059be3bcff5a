#include "app/PlayerSession.h"

#include <cstdio>

#include "app/EmbeddedServer.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "session/records/PlayerData.h"
#include "session/SessionSettings.h"

namespace app {
namespace {

// Made after the records, so the application destroys it before them: the records and the store
// are still there when it saves.
struct PlayerSessionGuard {
    ~PlayerSessionGuard() {
        PlayerData::SaveAllAndFlush();
        engine::Services::Shutdown();
    }
};

}  // namespace

bool StartPlayerSession(const Options& options) {
    engine::ServicesOptions services;
    services.dataDir = options.dataDir;
    services.settingsFile = options.settingsFile;
    if (!options.assetsDir.empty()) services.assetsDir = options.assetsDir;
    if (auto status = engine::Services::Start(services); !status.ok()) {
        std::fprintf(stderr, "eggidle: %s\n", status.error().c_str());
        return false;
    }
    StartEmbeddedServer();
    ::ApplySessionSettings();
    PlayerData::LoadAll();
    engine::App::Current().State<PlayerSessionGuard>();
    return true;
}

}  // namespace app
