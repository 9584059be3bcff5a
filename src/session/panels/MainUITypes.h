#pragma once

namespace session {

/// Registers the main screen's message line with the template registry.
void RegisterMainUITypes();

}  // namespace session
