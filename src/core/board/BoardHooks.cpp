/*
 * Fetches the set of hooks kept in the current application's state.
 */
#include "core/board/BoardHooks.h"

#include "engine/core/App.h"

BoardHooks& BoardHooks::Current() {
    return engine::App::Current().State<BoardHooks>();
}
