#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/Options.h"
#include "app/RecordsCommand.h"
#include "app/Run.h"
#include "app/TablesCommand.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "eggidle: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::HelpText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("eggidle " EGGIDLE_VERSION);
        return 0;
    }
    if (!options->positional.empty() && options->positional[0] == "tables") {
        return app::RunTablesCommand(*options);
    }
    if (!options->positional.empty() && options->positional[0] == "records") {
        return app::RunRecordsCommand(*options);
    }
    // Everything a game makes (save, keys, reports, logs) is the player's alone; directories
    // that already exist are never changed.
    ::umask(077);
    return app::Run(*options);
}
