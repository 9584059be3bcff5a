#pragma once

#include "app/Options.h"

namespace app {

/// Starts the game (or the scene asked for) and runs it until it quits or the run limit is
/// reached. Returns the process exit code.
int Run(const Options& options);

}  // namespace app
