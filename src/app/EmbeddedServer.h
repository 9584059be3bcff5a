#pragma once

namespace app {

/// With "localServer.embedded" true (the shipped settings) starts the local server inside this
/// process, on a free loopback port and threads of its own, with its database at
/// <data-dir>/server.db, and points every service address of the settings at it; it stops when
/// the application goes. Its clock follows the game's wall clock, so moving the game's clock
/// moves the server's. With the setting false the addresses are used as written. A server that
/// cannot start is logged and the settings stay as written (the game then meets the
/// network-error dialog, as with any unreachable server).
///
/// Call after the settings are loaded and before anything reads the service addresses.
void StartEmbeddedServer();

/// The slow part of StartEmbeddedServer — the server's store, listener and request threads —
/// started on a worker thread, so that it runs while the window opens; StartEmbeddedServer then
/// waits for it and does the rest. The worker is handed copies of what it needs and touches
/// nothing of the application's but the thread-safe console. Call after the settings are loaded.
void BeginEmbeddedServer();

}  // namespace app
