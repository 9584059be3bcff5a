/*
 * Carries automation command lines from standard input or a loopback TCP client to the main
 * thread, and the answers back. A reader thread cuts incoming bytes into lines and queues each one
 * with its client's id; Next takes the oldest and remembers that id, and Answer writes to that
 * client, so Next has to come before the Answer that belongs to it. Two locks divide the shared
 * state: the queue's mutex guards the lines and the closed and stopping flags, while the TCP
 * transport's io_ guards the client socket and its unsent bytes. Open picks the transport from the
 * option's text.
 */
#include "engine/automation/Transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/App.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/json/Json.h"

namespace engine::automation {

namespace {

/// Cuts a byte stream into lines of at most Transport::kMaxLine bytes. A longer line is
/// dropped as it comes (never buffered whole) and reported once, as an empty line, when its end
/// arrives; empty lines are skipped.
class LineSplitter {
  public:
    // Calls `emit` once per finished line and keeps an unfinished tail for the next call. For
    // "ab\r\ncd" the first pass takes 3 bytes, strips the '\r' and emits "ab"; the second finds no
    // line break, stores "cd" and stops.
    template <class F>
    void Feed(const char* data, size_t n, F&& emit) {
        for (size_t i = 0; i < n;) {
            const char* nl = static_cast<const char*>(std::memchr(data + i, '\n', n - i));
            const size_t take = (nl ? static_cast<size_t>(nl - data) : n) - i;
            if (!overflow_) {
                // The check comes before the append, so the buffer never grows past the limit. A
                // '\r' before the line break counts towards it too.
                if (buffer_.size() + take > Transport::kMaxLine) {
                    overflow_ = true;
                    buffer_.clear();
                } else {
                    buffer_.append(data + i, take);
                }
            }
            i += take;
            if (!nl) break;
            ++i;  // the line break
            if (overflow_) {
                overflow_ = false;
                emit(std::string());
                continue;
            }
            if (!buffer_.empty() && buffer_.back() == '\r') buffer_.pop_back();
            if (!buffer_.empty()) emit(std::move(buffer_));
            // A moved-from string has unspecified content, so it is cleared before the next line
            // is appended.
            buffer_.clear();
        }
    }
    // The line still waiting for its line break; the stdio reader looks here when input ends.
    std::string& pending() { return buffer_; }

  private:
    std::string buffer_;
    bool overflow_ = false;
};

// Seconds on a steady clock, so changes to the machine's time do not disturb the timeouts measured
// with it.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Makes 16 random bytes into 32 hex digits; a byte 0xa7 becomes "a7". Returns an empty string when
// the system gives no random bytes, which Open treats as a failure.
std::string MakeToken() {
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on until the array is full.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

/// Whether `line` is {"token": T} with T the transport's token (compared in constant time).
bool ShowsToken(const std::string& line, const std::string& token) {
    auto doc = json::Parse(line);
    if (!doc || !doc->is_object()) return false;
    auto it = doc->find("token");
    if (it == doc->end() || !it->is_string()) return false;
    return crypto::SameSecret(it->get_ref<const std::string&>(), token);
}

}  // namespace

// Lines queued before the end of input are still handed out after `closed` is set. The predicate
// is checked again on each wake, so a spurious wake does not end the wait early.
std::optional<std::string> Transport::Next(double timeoutSeconds) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->lines.empty() && timeoutSeconds > 0 && !shared_->closed) {
        shared_->ready.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                [&] { return !shared_->lines.empty() || shared_->closed; });
    }
    if (shared_->lines.empty()) return std::nullopt;
    auto [client, line] = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    // Answer compares this with the connected client, so a reply never reaches a client that did
    // not send the command.
    lastClient_ = client;
    return line;
}

// True only once the queue is drained as well, so a caller that stops on it does not lose commands
// that arrived just before the end.
bool Transport::closed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->closed && shared_->lines.empty();
}

const std::string& Transport::token() const {
    // The function returns a reference, so the empty string has to outlive the call.
    static const std::string none;
    return none;
}

namespace {

/// Standard input in, standard output out. Nothing else may write to standard output.
class StdioTransport final : public Transport {
  public:
    StdioTransport() {
        // The reader owns a share of the queue, so it may outlive this object: it blocks in a
        // read that cannot be interrupted and is detached at exit.
        std::thread([shared = shared_] {
            LineSplitter lines;
            char chunk[65536];
            for (;;) {
                ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                lines.Feed(chunk, static_cast<size_t>(n), [&](std::string line) {
                    std::lock_guard lock(shared->mutex);
                    shared->lines.emplace_back(0, std::move(line));
                    shared->ready.notify_all();
                });
            }
            // A last line without its line break still counts.
            if (!lines.pending().empty())
                lines.Feed("\n", 1, [&](std::string line) {
                    // No notification is needed here: the one that follows setting `closed` wakes
                    // the waiter for this line too.
                    std::lock_guard lock(shared->mutex);
                    shared->lines.emplace_back(0, std::move(line));
                });
            std::lock_guard lock(shared->mutex);
            shared->closed = true;
            shared->ready.notify_all();
        }).detach();
    }
    void Answer(const std::string& line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        // Output to a pipe is normally buffered in blocks; without the flush the other side could
        // wait for an answer that is still in the buffer.
        std::fflush(stdout);
    }
};

// Serves one authenticated client at a time. The serving thread runs Serve and alone touches
// pending_, while the main thread calls Answer; both may send to or drop the client, which is why
// that state sits behind io_.
class TcpTransport final : public Transport {
  public:
    TcpTransport(int listenFd, int port, std::string token)
        : listen_(listenFd), port_(port), token_(std::move(token)) {
        // Without a pipe both ends stay -1: poll ignores a negative descriptor and Wake does
        // nothing, so the loop then notices changes through its poll timeout.
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        // Started in the constructor's body, when the members Serve reads, the pipe included, are
        // already set.
        thread_ = std::thread([this, shared = shared_] { Serve(shared); });
    }
    // The thread is told to stop, woken and joined before any descriptor is closed. Closing
    // earlier could let the system reuse a number that Serve is still polling.
    ~TcpTransport() override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
        }
        Wake();
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) ::close(client_);
        for (auto& p : pending_) ::close(p.fd);
        ::close(listen_);
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    void Answer(const std::string& line) override {
        std::lock_guard lock(io_);
        if (client_ < 0 || lastClient_ != clientId_) return;  // that client has gone
        out_ += line;
        out_ += '\n';
        Pump();
        if (!out_.empty()) Wake();  // the serving thread sends the rest when it can
    }
    const std::string& token() const override { return token_; }
    int port() const { return port_; }

  private:
    // A connection that has not shown the token: the bytes read so far and the time it was
    // accepted.
    struct Pending {
        int fd;
        std::string buffer;
        double since;
    };
    // Connections still to show the token: a few at a time, each for a short while. A full
    // set makes room by dropping its oldest, so connections that never speak cannot keep the
    // token holder out.
    static constexpr size_t kMaxPending = 8;
    static constexpr double kTokenSeconds = 2;

    void Wake() {
        // The write end does not block. If the pipe is full, unread bytes already guarantee a
        // wake, so the result can be ignored.
        if (wake_[1] >= 0) (void)!::write(wake_[1], "w", 1);
    }

    // Sends what the socket takes now, never waiting. io_ held.
    void Pump() {
        while (client_ >= 0 && !out_.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE, which would end the process by default.
            ssize_t n = ::send(client_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                out_.erase(0, static_cast<size_t>(n));
                // Any accepted bytes restart the stall limit, so a slow client that keeps reading
                // is kept.
                lastProgress_ = Now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            DropClient("the connection failed");
            return;
        }
        if (out_.empty()) lastProgress_ = Now();
        // Checked after sending, so only what the socket refused counts against the limit, not the
        // size of one large answer.
        if (out_.size() > kMaxUnsent) DropClient("it does not read its answers");
    }

    // io_ held.
    void DropClient(const char* why) {
        // A null `why` drops the client without a warning, as for an ordinary disconnect or a
        // replacement.
        if (client_ < 0) return;
        ::close(client_);
        client_ = -1;
        out_.clear();
        if (App* app = App::TryCurrent())
            if (why) app->console().Warning(std::string("Automation client dropped: ") + why);
    }

    // Tries once to send the reason, without waiting, then closes. The -1 marks the entry so that
    // Serve's sweep removes it.
    void Refuse(Pending& p) {
        static const std::string answer =
            "{\"ok\":false,\"error\":\"send {\\\"token\\\": ...} first (see the automation "
            "token file in the data directory)\"}\n";
        (void)!::send(p.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(p.fd);
        p.fd = -1;
    }

    // Queues the line under the id of the client that sent it, the value Next stores and Answer
    // checks.
    void Deliver(const std::shared_ptr<Shared>& shared, int id, std::string line) {
        std::lock_guard lock(shared->mutex);
        shared->lines.emplace_back(id, std::move(line));
        shared->ready.notify_all();
    }

    // Each round polls, serves the client, then looks at the waiting connections, and accepts new
    // ones last. It returns only when `stopping` is set.
    void Serve(const std::shared_ptr<Shared>& shared) {
        LineSplitter lines;
        char chunk[65536];
        for (;;) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping) return;
            }
            // The order is fixed: 0 is the wake pipe, 1 the listening socket, 2 the client, and 3
            // + i is pending_[i]. A missing client is polled as -1, which keeps the later
            // positions in place.
            std::vector<pollfd> fds;
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listen_, POLLIN, 0});
            int clientFd;
            {
                std::lock_guard lock(io_);
                clientFd = client_;
                // POLLOUT is asked for only with bytes unsent; an idle socket is nearly always
                // writable and would make poll return at once every round.
                fds.push_back(
                    {clientFd, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0});
            }
            for (auto& p : pending_) fds.push_back({p.fd, POLLIN, 0});
            // The 100 ms timeout lets the token and stall limits be checked even when no
            // descriptor has news.
            if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) continue;
            // Empties the pipe, since a leftover byte would make every later poll return
            // immediately.
            if (fds[0].revents & POLLIN)
                while (::read(wake_[0], chunk, sizeof chunk) > 0) {
                }
            const double now = Now();

            if (clientFd >= 0) {
                std::lock_guard lock(io_);
                // The main thread may have dropped the client in Answer while this thread was in
                // poll, so the descriptor is compared again under the lock.
                if (client_ == clientFd) {
                    if (fds[2].revents & POLLOUT) Pump();
                    if (client_ >= 0 && !out_.empty() && now - lastProgress_ > kStallSeconds)
                        DropClient("it took no answer for 10 s");
                }
            }
            if (clientFd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = ::recv(clientFd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    std::lock_guard lock(io_);
                    if (client_ == clientFd) DropClient(nullptr);
                } else if (n > 0) {
                    // Read without io_ because only this thread changes clientId_.
                    const int id = clientId_;
                    lines.Feed(chunk, static_cast<size_t>(n),
                               [&](std::string line) { Deliver(shared, id, std::move(line)); });
                }
            }

            // Connections that have not shown the token yet.
            for (size_t i = 0; i < pending_.size(); ++i) {
                Pending& p = pending_[i];
                // The index matches because pending_ is neither shortened nor extended until this
                // loop is over.
                if (!(fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    if (now - p.since > kTokenSeconds) Refuse(p);
                    continue;
                }
                ssize_t n = ::recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(p.fd);
                    p.fd = -1;
                    continue;
                }
                if (n < 0) continue;
                p.buffer.append(chunk, static_cast<size_t>(n));
                const size_t nl = p.buffer.find('\n');
                if (nl == std::string::npos) {
                    // Limits what a connection can make the process store before it has shown the
                    // token.
                    if (p.buffer.size() > 4096) Refuse(p);
                    continue;
                }
                std::string first = p.buffer.substr(0, nl);
                if (!first.empty() && first.back() == '\r') first.pop_back();
                if (!ShowsToken(first, token_)) {
                    Refuse(p);
                    continue;
                }
                // The newest authenticated client wins; what it sent after the token counts.
                std::string rest = p.buffer.substr(nl + 1);
                {
                    std::lock_guard lock(io_);
                    DropClient(nullptr);
                    client_ = p.fd;
                    // Commands of the former client still in the queue are handed out, but their
                    // id no longer matches, so Answer discards the replies.
                    ++clientId_;
                    out_ = "{\"ok\":true}\n";
                    Pump();
                }
                // The descriptor now belongs to client_; with -1 the sweep removes this entry
                // without closing it.
                p.fd = -1;
                // A fresh splitter keeps a half-received line of the former client from being
                // joined to the new client's first command.
                lines = LineSplitter();
                const int id = clientId_;
                lines.Feed(rest.data(), rest.size(),
                           [&](std::string line) { Deliver(shared, id, std::move(line)); });
            }
            std::erase_if(pending_, [](const Pending& p) { return p.fd < 0; });

            // Accepting comes after the pending loop because a new connection has no entry in this
            // round's `fds`.
            if (fds[1].revents & POLLIN) {
                // Every connection waiting in the backlog, so none waits a round for the next.
                for (;;) {
                    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (fd < 0) break;
                    if (pending_.size() >= kMaxPending) {
                        // Entries are appended in order of arrival, so the front one is the
                        // oldest.
                        Refuse(pending_.front());
                        pending_.erase(pending_.begin());
                    }
                    pending_.push_back({fd, {}, now});
                }
            }
        }
    }

    int listen_ = -1;
    int port_;
    std::string token_;
    int wake_[2] = {-1, -1};
    std::vector<Pending> pending_;  // the serving thread's

    std::mutex io_;  // client_, clientId_, out_, lastProgress_
    int client_ = -1;
    // The first client gets 1, so the initial lastClient_ of -1 matches no client.
    int clientId_ = 0;
    std::string out_;
    double lastProgress_ = 0;
    std::thread thread_;
};

}  // namespace

// On success the transport owns the listening socket; each failure after its creation closes it
// here.
std::unique_ptr<Transport> Transport::Open(const std::string& spec, std::string& error) {
    if (spec == "stdio") return std::make_unique<StdioTransport>();
    int port = -1;
    auto [p, ec] = std::from_chars(spec.data(), spec.data() + spec.size(), port);
    // The whole text has to be a number: "80x" stops before its end, "70000" is above the range,
    // and a value too large for int sets `ec`.
    if (spec.empty() || ec != std::errc() || p != spec.data() + spec.size() || port < 0 ||
        port > 65535) {
        error = "--automation takes stdio or a port number, not '" + spec + "'";
        return nullptr;
    }
    // Non-blocking, so the accept loop in Serve ends when the backlog is empty instead of hanging.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("automation socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Allows the port to be bound again soon after a restart, while old connections are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from another machine
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        // The text is built before the close, which could overwrite errno.
        error = "automation port " + spec + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // With port 0 the system chooses the port, so the real number is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int bound = ntohs(addr.sin_port);
    if (App* app = App::TryCurrent())
        app->console().Log("Automation listening on 127.0.0.1:" + std::to_string(bound));
    std::string token = MakeToken();
    if (token.empty()) {
        error = "automation port: no random token";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TcpTransport>(fd, bound, std::move(token));
}

// Gives -1 for a transport that is not TCP.
int ListeningPort(const Transport& transport) {
    if (auto* tcp = dynamic_cast<const TcpTransport*>(&transport)) return tcp->port();
    return -1;
}

}  // namespace engine::automation
