#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace engine::automation {

/// Where command lines come from and answers go: standard input/output, or one TCP client at a
/// time on 127.0.0.1. Lines are read on a thread of their own and handed to the main thread;
/// answers are written from the main thread.
class Transport {
  public:
    virtual ~Transport() = default;

    /// The next command line, waiting up to `timeoutSeconds` (0: do not wait).
    std::optional<std::string> Next(double timeoutSeconds);
    /// Writes one answer line to whoever sent the last command.
    virtual void Answer(const std::string& line) = 0;
    /// Standard input reached its end (stdio only; a TCP transport stays open for new clients).
    bool closed() const;

    /// "stdio" or a port number 0..65535 (0: any free port, reported in the log). Null, with
    /// `error` set, when the address is malformed or the port cannot be bound.
    static std::unique_ptr<Transport> Open(const std::string& spec, std::string& error);

  protected:
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::pair<int, std::string>> lines;  // (client, line)
        bool closed = false;
        bool stopping = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    int lastClient_ = -1;
};

/// The port a TCP transport listens on (for tests that open port 0).
int ListeningPort(const Transport& transport);

}  // namespace engine::automation
