#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/Context.h"

namespace server::cash {

/// Where the server's text messages go on a desktop: a JSON line each in "server-sms.jsonl" beside
/// the database (readable by its owner only; `eggidle-server codes` reads it), and the latest few
/// in memory for tests. The text of a message (which holds a verification code) never goes to
/// the log: the embedded server's log is the game's.
class Outbox {
  public:
    struct Message {
        std::string phone;
        std::int64_t user;
        std::string text;
        std::int64_t at;
    };

    explicit Outbox(ServerContext& context);
    /// Sends a text message to `phone` for account `user`; the log line names the number only,
    /// masked.
    void Send(const std::string& phone, std::int64_t user, const std::string& text,
              std::int64_t at);
    std::vector<Message> Recent() const;

  private:
    ServerContext& context_;
    mutable std::mutex mutex_;
    std::vector<Message> recent_;
};

}  // namespace server::cash
