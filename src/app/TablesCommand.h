#pragma once

#include "app/Options.h"

namespace app {

/// `eggidle tables [DIR]`: loads the four game tables from DIR (default: the assets' config
/// folder) with the game's own reader and prints them as one JSON object. A table that cannot
/// be read prints the table, line and column on standard error and exits 2.
int RunTablesCommand(const Options& options);

}  // namespace app
