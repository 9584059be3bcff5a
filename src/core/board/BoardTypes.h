#pragma once

namespace core {

/// Registers the board's component types (the board, its stations, the recycle button, the merge
/// effect) with the template registry, each field under the name the game's code uses.
void RegisterBoardTypes();

}  // namespace core
