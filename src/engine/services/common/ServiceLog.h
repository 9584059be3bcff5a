#pragma once

#include <string>

#include "engine/core/Console.h"

namespace engine {

/// Writes a service's line to the application's console, or to standard error when no
/// application exists (a tool, a forked test child). Safe from any thread.
void ServiceLog(LogType type, const std::string& message);

}  // namespace engine
