#pragma once

namespace session {

/// Registers the session's components (the game manager, the main scene's controller, the
/// camera holder, the splash and loading screens, the network-error and update dialogs) with the
/// template registry.
void RegisterSessionTypes();

}  // namespace session
