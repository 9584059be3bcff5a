#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/services/common/Result.h"
#include "server/core/Context.h"

namespace server {
class HttpServer;
}

namespace server::console {

struct ConsoleOptions {
    /// Loopback unless the operator means otherwise: the console pays money out.
    std::string bind = "127.0.0.1";
    /// 0: a free port chosen by the system.
    int port = 0;
};

/// The operator's web console, on a listener of its own beside the game's services: pages to pay
/// or reject withdrawal applications, look players up and grant them coupons or diamonds, watch
/// the game's activity per day, and read the audit log. Operators sign in with a name and
/// password (`eggidle-server operator add`); a session is an HttpOnly, SameSite=Strict cookie
/// that ends after `localServer.consoleIdleMinutes` (30) without a request, and every request
/// that changes anything carries the session's CSRF token. Every change is audited.
class Console {
  public:
    static engine::Result<std::unique_ptr<Console>> Start(ServerContext& context,
                                                          const ConsoleOptions& options);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Stop();
    int port() const { return port_; }

    /// Largest request body the console reads (a sign-in, a grant): anything bigger is refused
    /// with HTTP 413 before it reaches an endpoint.
    static constexpr std::size_t kMaxBodyBytes = 8 * 1024;
    /// Sessions kept at once; the longest idle goes first.
    static constexpr std::size_t kMaxSessions = 256;

    struct Session {
        std::string operatorName;
        std::string csrf;
        std::int64_t lastSeen = 0;
    };

  private:
    explicit Console(ServerContext& context);
    void Install();

    ServerContext& context_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
    std::int64_t idleSeconds_ = 30 * 60;
    std::mutex sessionsMutex_;
    /// By the SHA-256 of the session id: the ids themselves are kept nowhere.
    std::map<std::string, Session> sessions_;

    friend struct Routes;
};

}  // namespace server::console
