#pragma once

/// Registers the session's components (the game manager, the main scene's controller, the
/// camera holder) with the template registry.
void RegisterSessionTypes();
