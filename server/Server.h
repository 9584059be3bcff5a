#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/services/common/Result.h"
#include "engine/services/json/Json.h"
#include "server/console/Console.h"
#include "server/core/Context.h"
#include "server/core/Faults.h"
#include "server/core/HttpServer.h"

namespace server {

struct ServerOptions {
    /// Address to listen on. Loopback unless the caller means otherwise.
    std::string host = "127.0.0.1";
    /// 0: a free port chosen by the system.
    int port = 0;
    /// The store: a SQLite file (empty: an in-memory store that dies with the server) or a
    /// PostgreSQL address ("postgresql://…" or "host=… dbname=…"; IsPostgresAddress), which any
    /// number of server processes may share.
    std::filesystem::path database;
    /// Where files beside the store go (the text-message outbox); empty: the SQLite file's
    /// folder, or with PostgreSQL the working directory.
    std::filesystem::path dataDir;
    /// Connections to a PostgreSQL store; 0: one per request thread.
    int storePool = 0;
    /// The settings document: "cash.key", "cash.iv", "cash.salt" and the rules under
    /// "localServer" (docs/server.md).
    engine::json::Value settings = engine::json::Value::object();
    FaultPlan faults;
    /// The clock; empty: the machine's.
    ClockFn clock;
    /// Seed of the server's draws (smash prizes); 0: from the system's random source.
    std::uint64_t seed = 0;
    /// Request threads: they only ever run requests that have been read whole.
    int threads = 8;
    /// Deadlines and caps of the connections (slow and idle clients, body sizes).
    HttpLimits limits;
    /// Open the database on a thread of its own and return before it is open (the game's start
    /// does not wait for a fresh file's disk flushes); a store that cannot be opened then fails
    /// every request that needs it, with the reason logged, instead of failing the start.
    bool openStoreInBackground = false;
    /// A symbolic link at `database` (a SQLite file) is refused, not followed.
    bool refuseSymlinkedStore = false;
    /// The operator's console on a listener of its own; none unless asked for.
    std::optional<console::ConsoleOptions> console;
};

/// The local server: one HTTP listener that plays every outside service of the game. Runs on
/// threads of its own from Start until Stop (or destruction).
class LocalServer {
  public:
    static engine::Result<std::unique_ptr<LocalServer>> Start(ServerOptions options);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Stops listening, ends the requests in flight (delays are cut short) and joins the
    /// threads. Idempotent.
    void Stop();

    int port() const { return port_; }
    const std::string& host() const { return host_; }
    /// "http://host:port", without a trailing slash.
    std::string baseUrl() const;
    /// The console's port; 0 when it is off or could not start.
    int consolePort() const;
    /// Why the console asked for did not start; empty when it runs or was not asked for.
    const std::string& consoleError() const;

    /// The endpoints' shared state (tests and tools read the text-message outbox through it).
    ServerContext& context();

    /// Replaces the fault plan (tests, tools); takes effect for the next request.
    void SetFaults(const FaultPlan& plan);

  private:
    LocalServer() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string host_;
    int port_ = 0;
};

}  // namespace server
