/*
 * Loads the game tables from one directory and writes them to standard output as JSON. The text is
 * produced only after both the load and the check for unplayable tables have passed, so a failure
 * prints nothing there.
 */
#include "app/TablesCommand.h"

#include <cstdio>

#include "core/ConfigManager.h"
#include "core/TableJson.h"
#include "engine/core/App.h"

using core::ConfigManager;

namespace app {

int RunTablesCommand(const Options& options) {
    // The command word itself is positional[0], so two words mean one directory.
    if (options.positional.size() > 2) {
        std::fputs("eggidle tables: at most one directory\n", stderr);
        return 2;
    }
    std::string dir;
    if (options.positional.size() == 2) {
        dir = options.positional[1];
    } else {
        // "/config" is added only to the assets directory; a DIR argument is used as given.
        dir = (options.assetsDir.empty() ? std::string("assets") : options.assetsDir) + "/config";
    }
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    ConfigManager::SetTableDirectory(dir);
    if (!ConfigManager::LoadConfigNow()) {
        const auto& error = ConfigManager::loadError();
        std::fprintf(stderr, "eggidle tables: %s (in %s)\n",
                     error ? error->Message().c_str() : "load failed", dir.c_str());
        return 2;
    }
    if (std::string why = ConfigManager::UnplayableReason(); !why.empty()) {
        std::fprintf(stderr, "eggidle tables: format error: %s (in %s)\n", why.c_str(),
                     dir.c_str());
        return 2;
    }
    std::string text = core::tablejson::LoadedTables().dump(2);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace app
