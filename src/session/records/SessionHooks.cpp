/*
 * Keeps the hooks in application state, shared by everything running under that application.
 */
#include "session/records/SessionHooks.h"

#include "engine/core/App.h"

SessionHooks& SessionHooks::Get() {
    return engine::App::Current().State<SessionHooks>();
}
