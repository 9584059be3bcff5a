#pragma once

/// Readies the game for its main scene: registers the game's component types, points the game
/// tables at the resources and loads them. False (with a log line) when the tables cannot be read;
/// the game does not start on broken tables.
bool StartGame();

/// Starts decoding the main screen's atlases on worker threads; call as early as the resource
/// root is known, so the decoding overlaps the rest of start-up.
void PrefetchMainSceneArt();
