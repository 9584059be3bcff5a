#include "app/RecordsCommand.h"

#include <cstdio>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/json/Json.h"
#include "engine/services/prefs/PrefsStore.h"
#include "session/records/RecordsView.h"

namespace app {

int RunRecordsCommand(const Options& options) {
    if (options.positional.size() > 1) {
        std::fputs("eggidle records: no arguments besides --data-dir DIR\n", stderr);
        return 2;
    }
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    engine::ServicesOptions services;
    services.dataDir = options.dataDir;
    services.settingsFile = options.settingsFile;
    if (!options.assetsDir.empty()) services.assetsDir = options.assetsDir;
    // Only looks: it may run beside a game on the same save, and must never make a save where
    // there is none or set aside one it cannot read.
    services.readOnly = true;
    if (auto status = engine::Services::Start(services); !status.ok()) {
        std::fprintf(stderr, "eggidle records: %s\n", status.error().c_str());
        return 1;
    }
    const engine::PrefsStore& store = engine::Services::Prefs();
    if (store.state() != engine::PrefsStore::State::Ready) {
        std::fprintf(stderr, "eggidle records: %s\n", store.openError().c_str());
        return 1;
    }
    std::string text = engine::json::DumpPretty(session::recordsview::StoredRecords());
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace app
