#pragma once

namespace session {

/// Fills every slot of the upward calls (core/UpwardCalls.h): the one place that names what the
/// lower levels open above them.
void InstallUpwardCalls();

/// Registers the game's component and dialog types, installs the upward calls and points the
/// game tables at the resources. The loading scene loads the tables.
void RegisterGame();

/// RegisterGame and loads the tables now, for a start straight into a scene after the loading
/// screen. False (with a log line) when the tables cannot be read; the game does not start on
/// broken tables.
bool StartGame();

/// Starts decoding the start-up and main screen's atlases, reading their scene files and making
/// their texts' glyphs on worker threads; call as early as the resource root is known, so the
/// work overlaps the rest of start-up.
void PrefetchMainSceneArt();

}  // namespace session
