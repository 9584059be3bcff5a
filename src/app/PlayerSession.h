#pragma once

#include "app/Options.h"

namespace app {

/// Opens the engine services on the data directory and settings of the command line, hands the
/// economy its settings and loads the player records (writing the missing ones). When the
/// application goes away every record is saved and the store flushed to disk. False when the
/// data directory cannot be used.
bool StartPlayerSession(const Options& options);

}  // namespace app
