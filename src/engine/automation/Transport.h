#pragma once

#include <condition_variable>
#include <cstddef>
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
///
/// What holds:
/// - A line longer than kMaxLine is dropped whole and handed on as an empty line (real empty
///   lines are skipped), so it still gets its one answer.
/// - The TCP port takes commands only from a client that first sends {"token": T}, T being
///   token(): any other first line is answered with an error and the connection closed. An
///   authenticated client replaces the one before; one still waiting to show its token never
///   does. A connection that has not shown the token within 2 s is closed, and at most 8 wait
///   at once: a ninth closes the oldest, so silent connections cannot lock the port.
/// - Answering a TCP client never blocks: what the socket does not take at once waits in a
///   buffer; a client that lets more than kMaxUnsent bytes pile up, or takes nothing for
///   kStallSeconds, is dropped.
/// - Sockets are close-on-exec.
class Transport {
  public:
    static constexpr std::size_t kMaxLine = 1 << 20;
    static constexpr std::size_t kMaxUnsent = 16 << 20;
    static constexpr double kStallSeconds = 10;

    virtual ~Transport() = default;

    /// The next command line, waiting up to `timeoutSeconds` (0: do not wait).
    std::optional<std::string> Next(double timeoutSeconds);
    /// Writes one answer line to whoever sent the last command.
    virtual void Answer(const std::string& line) = 0;
    /// Standard input reached its end (stdio only; a TCP transport stays open for new clients).
    bool closed() const;
    /// The secret a TCP client must show first; empty for stdio (whoever holds the pipes is
    /// already in charge of the process).
    virtual const std::string& token() const;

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
