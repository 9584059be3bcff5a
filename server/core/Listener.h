#pragma once

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/services/common/Result.h"
#include "server/core/Context.h"

namespace server {

/// RFC 1123 form of an instant ("Thu, 17 Dec 2026 08:30:00 GMT"), independent of the locale:
/// the "Date" header of every answer of every listener.
std::string HttpDate(std::int64_t unixMs);

/// One HTTP listener of the server with the settings every listener shares: its request
/// threads, keep-alive and body limits, the socket options, the listening backlog, a "Date"
/// header from the server's clock on every answer and a logged 500 for an endpoint that throws.
/// The game's services and the operator's console each have one, on ports of their own.
class Listener {
  public:
    Listener(ServerContext& context, int threads, std::size_t maxBodyBytes);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    /// Where endpoints and handlers are added, before Start.
    httplib::Server& http() { return http_; }

    /// Headers added to every answer besides "Date" (before Start).
    void SetHeaders(std::vector<std::pair<std::string, std::string>> headers) {
        *headers_ = std::move(headers);
    }

    /// Binds (port 0: a free one) and serves on a thread of its own; the port bound.
    engine::Result<int> Start(const std::string& host, int port);
    /// Stops listening and joins the thread. Idempotent.
    void Stop();

  private:
    httplib::Server http_;
    std::shared_ptr<std::vector<int>> candidates_;
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> headers_;
    std::thread thread_;
};

}  // namespace server
