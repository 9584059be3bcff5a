#pragma once

/// Registers the main screen's component types (board, stations, panels, session pieces) with
/// the template registry, each field under the name the game's code uses.
void RegisterBoardTypes();
