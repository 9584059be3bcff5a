#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/Context.h"

namespace server::cash {

/// Where the server's text messages go on a desktop: a JSON line each in "server-sms.jsonl" beside
/// the database (readable by its owner only), and the latest few in memory for tests. The text
/// of a message (which holds a verification code) never goes to the log.
class Outbox {
  public:
    struct Message {
        std::string phone;
        std::string text;
        std::int64_t at;
    };

    explicit Outbox(ServerContext& context);
    void Send(const std::string& phone, const std::string& text, std::int64_t at);
    std::vector<Message> Recent() const;

  private:
    ServerContext& context_;
    mutable std::mutex mutex_;
    std::vector<Message> recent_;
};

}  // namespace server::cash
