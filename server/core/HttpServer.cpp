/*
 * Serves HTTP/1.x with one reactor thread that owns the sockets and a pool of workers that run the
 * endpoints. The reactor accepts, reads and parses until a request is complete, then queues its
 * connection in ready_; a worker runs the handler, leaves the serialized answer in the connection
 * and returns it through served_, waking the reactor to write it. mutex_ guards the two queues and
 * the stop flag, while a connection belongs to whichever side holds it at the moment. Handlers are
 * registered first, then Bind, then Start; Stop joins the threads before it closes the
 * descriptors.
 */
#include "server/core/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/services/common/ServiceLog.h"
#include "engine/services/http/HttpRequest.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

/// What a worker serving a request may be asked by its endpoint.
struct Exchange {
    // Taken when the request's first bytes were seen, so it includes the time spent reading and
    // waiting for a worker.
    Clock::time_point arrival;
    bool closeWithoutAnswer = false;
};
// Points at a local of Serve while a handler runs on this thread and is null otherwise, so
// concurrent requests do not see each other's flags.
thread_local Exchange* tExchange = nullptr;

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// The lower bound also keeps out the zero byte, which strchr would find as the end of its list. A
// space fails too, so a header written "Content-Length : 5" is refused by ParseHead.
bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

std::string Lower(std::string s) {
    // tolower is undefined for a negative char, hence the cast through unsigned char.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// An address of another family gives an empty host and leaves the port as the caller set it.
void AddressOf(const sockaddr_storage& a, std::string& host, int& port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
        port = ntohs(v6.sin6_port);
    }
    host = buf;
}

}  // namespace

// The names come from fixed tables and not from strftime, so the process locale cannot change
// them. For 0 ms, tm_wday is 4, tm_mon 0 and tm_year 70, which gives "Thu, 01 Jan 1970 00:00:00
// GMT".
std::string HttpDate(std::int64_t unixMs) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unixMs / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                  tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

// One client connection and the request it is on. The state runs Idle, Head, Body, Busy, Writing
// and back to Idle; a refused head goes from Head straight to Writing. In Busy a worker has the
// object and the reactor leaves it alone, which is why the fields need no lock. It is held by
// pointer in conns_, so its address stays good while it sits in ready_ or served_.
struct HttpServer::Conn {
    enum class State { Idle, Head, Body, Busy, Writing };
    int fd = -1;
    State state = State::Idle;
    // Set anew on a change of state and not on arriving bytes, so a client that trickles data
    // gains no time. It is ignored in Busy.
    Clock::time_point deadline;
    Clock::time_point arrival;
    // The peer's address without its port is also the key of the per-address count.
    std::string peer, local;
    int peerPort = 0, localPort = 0;
    std::string in;   // read and not yet consumed
    std::string out;  // to write
    std::size_t written = 0;
    std::size_t headEnd = 0;  // bytes of the head, with its blank line
    // From Content-Length, 0 without one, and not above maxBodyBytes.
    std::size_t bodyLength = 0;
    bool closeAfterWrite = false;
    bool closeNow = false;      // set by a worker: close without an answer
    bool answerRequest = true;  // the written answer ends a request (not a refusal)
    bool peerClosed = false;    // the client sent its last byte (it may still read)
    bool watched = false;       // in the poll
    httplib::Request req;
};

// At least one worker is needed, or queued requests would wait for ever.
HttpServer::HttpServer(int threads, HttpLimits limits)
    : threads_(std::max(1, threads)), limits_(limits) {}

// Destroying a std::thread that is still joinable ends the program, so the threads are joined here
// if Stop was not called before.
HttpServer::~HttpServer() {
    Stop();
}

// Register before Start: the workers look routes up without a lock. A second handler for the same
// path replaces the first.
void HttpServer::Get(const std::string& path, Handler handler) {
    get_[path] = std::move(handler);
}

void HttpServer::Post(const std::string& path, Handler handler) {
    post_[path] = std::move(handler);
}

// The function runs on the workers for 404 and 500 and on the reactor for a refused head, so it
// must bear concurrent calls. For a refusal it gets a request with an empty path.
void HttpServer::SetErrorBody(
    std::function<void(const httplib::Request&, httplib::Response&)> fill) {
    errorBody_ = std::move(fill);
}

// Called for each answer that Serialize builds, from the workers and the reactor alike, so it must
// bear concurrent calls. The bare 503 sent by Accept does not pass through it.
void HttpServer::SetDecorator(std::function<void(httplib::Response&)> decorate) {
    decorate_ = std::move(decorate);
}

// Works from the thread that runs the handler; elsewhere tExchange is null and the call does
// nothing. The handler still runs to its end, and Serve then drops its response.
void HttpServer::CloseWithoutAnswer() {
    if (tExchange) tExchange->closeWithoutAnswer = true;
}

Clock::time_point HttpServer::CurrentArrival() {
    return tExchange ? tExchange->arrival : Clock::now();
}

// Tries the addresses the host resolves to, in order, and keeps the first that both binds and
// listens. It returns the port read back from the socket, because port 0 lets the system pick a
// free one. If none works, the error carries the reason of the last failed bind or listen.
engine::Result<int> HttpServer::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return engine::Error{"cannot listen on " + host + ": unknown address"};
    std::string why = "no address";
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd =
            socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR lets a restarted server take its port back at once; not SO_REUSEPORT,
        // with which a second server on the same port would share its connections.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
            listenFd_ = fd;
            break;
        }
        // Read before close, which may overwrite errno.
        why = std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (listenFd_ < 0)
        return engine::Error{"cannot listen on " + host + ":" + service + ": " + why};
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string bound;
    int boundPort = 0;
    AddressOf(addr, bound, boundPort);
    return boundPort;
}

// Does nothing without a bound socket or on a second call. Both descriptors must exist before the
// threads run, since the workers write to wakeFd_ and the reactor waits on epollFd_.
void HttpServer::Start() {
    if (started_ || listenFd_ < 0) return;
    started_ = true;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listenFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    ev.data.fd = wakeFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { Worker(); });
    reactor_ = std::thread([this] { Reactor(); });
}

// The flag is set under the mutex so that a worker about to wait cannot miss it. A later call
// returns at once.
void HttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    work_.notify_all();
    if (started_) Wake();
    // Workers first: a request in flight finishes (its endpoint's delays are cut short by the
    // server's own stop), and only then are the connections it was lent closed.
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    if (reactor_.joinable()) reactor_.join();
    // Both kinds of thread have ended, so the connections can be closed without a lock. The wake
    // descriptor had to stay open until now, as a worker finishing its request still writes to it.
    for (auto& [fd, conn] : conns_) ::close(fd);
    conns_.clear();
    for (int fd : {listenFd_, epollFd_, wakeFd_})
        if (fd >= 0) ::close(fd);
    listenFd_ = epollFd_ = wakeFd_ = -1;
}

// The eventfd adds up its writes, so several wakes may show as one event. That is enough, because
// the reactor takes the whole served_ list in a round.
void HttpServer::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// Replaces the set of events waited for. epoll refuses to add a descriptor twice or to modify one
// it does not have, so c.watched must follow what the poll holds.
void HttpServer::Watch(Conn& c, unsigned events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    epoll_ctl(epollFd_, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
    c.watched = true;
}

// Destroys the Conn: a reference to it is dead after this call. The count is lowered first,
// because the address it is filed under lives in the Conn.
void HttpServer::Close(int fd) {
    auto it = conns_.find(fd);
    if (it == conns_.end()) return;
    if (auto a = perAddress_.find(it->second->peer); a != perAddress_.end() && --a->second <= 0)
        perAddress_.erase(a);
    if (it->second->watched) epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    conns_.erase(it);
}

void HttpServer::Reactor() {
    std::vector<epoll_event> events(256);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        // The timeout of 100 ms bounds how late a deadline is noticed when no socket has anything
        // to report.
        const int n = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 100);
        const auto now = Clock::now();
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const unsigned what = events[static_cast<std::size_t>(i)].events;
            if (fd == listenFd_) {
                Accept(now);
                continue;
            }
            if (fd == wakeFd_) {
                std::uint64_t count = 0;
                // Reading sets the counter back to 0; otherwise the poll would report this
                // descriptor again on each round.
                [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
                continue;
            }
            auto it = conns_.find(fd);
            // An earlier event of the same batch may have closed this connection, so it is looked
            // up by descriptor and not kept as a pointer in the event.
            if (it == conns_.end()) continue;
            Conn& c = *it->second;
            if (c.state == Conn::State::Busy) continue;
            if (c.state == Conn::State::Writing)
                OnWritable(c, now);
            else if (what & (EPOLLIN | EPOLLHUP | EPOLLERR))
                OnReadable(c, now);
        }
        // Answers the workers made: written from here, so one thread does every socket's I/O.
        std::vector<Conn*> served;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short: the workers can hand in more answers while these are
            // written.
            served.swap(served_);
        }
        for (Conn* c : served) {
            if (c->closeNow) {
                // The client must see the connection end without a byte of answer.
                shutdown(c->fd, SHUT_RDWR);
                Close(c->fd);
                continue;
            }
            StartWriting(*c, now);
        }
        // Deadlines: a slow head or body, an idle keep-alive, an answer nobody reads.
        std::vector<int> expired;
        for (auto& [fd, conn] : conns_)
            if (conn->state != Conn::State::Busy && now > conn->deadline) expired.push_back(fd);
        for (int fd : expired) Close(fd);
    }
}

// Takes the waiting connections until accept4 has no more. One over the total or the per-address
// limit gets a 503 and is closed without entering conns_ or the counts.
void HttpServer::Accept(Clock::time_point now) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN, or out of descriptors: the next round tries again
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        AddressOf(peer, c->peer, c->peerPort);
        sockaddr_storage local{};
        len = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        AddressOf(local, c->local, c->localPort);
        const bool full = static_cast<int>(conns_.size()) >= limits_.maxConnections ||
                          perAddress_[c->peer] >= limits_.perAddress;
        if (full) {
            // Looking up an address with [] creates an entry of 0. Erasing it keeps the map to
            // addresses that have open connections.
            if (perAddress_[c->peer] == 0) perAddress_.erase(c->peer);
            // Said once, without waiting for the client to read it.
            static constexpr char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                "close\r\n\r\n";
            [[maybe_unused]] auto sent = ::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        // Answers are small and written in pieces: without this, Nagle and delayed ACKs cost a
        // client 40 ms per request.
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Paired with the decrement in Close.
        ++perAddress_[c->peer];
        c->deadline = now + std::chrono::milliseconds(limits_.idleMs);
        Watch(*c, EPOLLIN | EPOLLRDHUP);
        conns_.emplace(fd, std::move(c));
    }
}

// Reads until the socket is drained, then lets Advance see how far the request has come. Bytes
// beyond the current request stay in c.in for the next one.
void HttpServer::OnReadable(Conn& c, Clock::time_point now) {
    char buf[16 * 1024];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            if (c.state == Conn::State::Idle) {
                c.state = Conn::State::Head;
                c.arrival = now;
                c.deadline = now + std::chrono::milliseconds(limits_.headDeadlineMs);
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            // Never more than one request's worth is held.
            if (c.in.size() > limits_.maxHeadBytes + limits_.maxBodyBytes) break;
            continue;
        }
        // A result of 0 means the client has ended its side; EAGAIN means there is nothing more
        // for now, and EINTR is tried again below. Other errors count as closed.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (!closed) return Advance(c, now);
    // A client may send its request and shut its side: the request is still answered.
    c.peerClosed = true;
    Advance(c, now);
    // Advance does not destroy the connection, so c is still valid here. A full request is now
    // Busy and a refusal is Writing, and both get their answer; half a request can no longer be
    // completed.
    if (c.state != Conn::State::Busy && c.state != Conn::State::Writing) Close(c.fd);
}

// Moves the connection as far as the bytes in c.in allow, in one call if the whole request is
// there: a GET without a body goes from Head through Body to Busy at once.
void HttpServer::Advance(Conn& c, Clock::time_point now) {
    // Needed for bytes left behind the previous request, which come here from OnWritable without
    // passing OnReadable.
    if (c.state == Conn::State::Idle && !c.in.empty()) {
        c.state = Conn::State::Head;
        c.arrival = now;
        c.deadline = now + std::chrono::milliseconds(limits_.headDeadlineMs);
    }
    if (c.state == Conn::State::Head) {
        const std::size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) {
            // Without an end in sight, the head is refused as soon as it passes the limit and not
            // held until its deadline. The test below covers a head that arrived complete but too
            // long.
            if (c.in.size() > limits_.maxHeadBytes) Refuse(c, 431);
            return;
        }
        if (end + 4 > limits_.maxHeadBytes) return Refuse(c, 431);
        int refusal = 0;
        if (!ParseHead(c, end + 4, refusal)) return Refuse(c, refusal);
        c.state = Conn::State::Body;
        c.deadline = now + std::chrono::milliseconds(limits_.bodyDeadlineMs);
        // Such a client holds its body back until told to go on. If a part of the body is already
        // here, there is nothing to ask for.
        if (c.bodyLength > 0 && Lower(c.req.get_header_value("Expect")) == "100-continue" &&
            c.in.size() == c.headEnd) {
            static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] auto sent =
                ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        }
    }
    // With a head of 120 bytes and a body of 30, this waits for 150 bytes; further ones belong to
    // the next request.
    if (c.state == Conn::State::Body && c.in.size() >= c.headEnd + c.bodyLength) {
        c.state = Conn::State::Busy;
        // Out of the poll while a worker has it: a client that hung up would otherwise report
        // its hang-up on every round.
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
        c.watched = false;
        {
            std::lock_guard lock(mutex_);
            // From here until the pointer comes back in served_, a worker may be using c, so this
            // thread must not touch it.
            ready_.push_back(&c);
        }
        work_.notify_one();
    }
}

// Fills c.req, c.headEnd and c.bodyLength from the head, whose length headEnd includes the blank
// line. On false, refusal holds the status to answer with: 400 unless a check below sets another.
bool HttpServer::ParseHead(Conn& c, std::size_t headEnd, int& refusal) {
    refusal = 400;
    c.headEnd = headEnd;
    c.req = httplib::Request();
    const std::string_view head(c.in.data(), headEnd - 4);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives "GET", "/a" and "HTTP/1.1". A
    // further space stays in the version, which then fails its test with 505.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return false;
    c.req.method = std::string(line.substr(0, sp1));
    c.req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    c.req.version = std::string(line.substr(sp2 + 1));
    if (!IsToken(c.req.method) || c.req.target.empty() || c.req.target[0] != '/') return false;
    if (c.req.version != "HTTP/1.1" && c.req.version != "HTTP/1.0") {
        refusal = 505;
        return false;
    }
    std::size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t next = head.find("\r\n", pos);
        if (next == std::string_view::npos) next = head.size();
        const std::string_view field = head.substr(pos, next - pos);
        pos = next + 2;
        const std::size_t colon = field.find(':');
        // A continuation line, which starts with a blank, has no valid name before a colon and is
        // refused here as well.
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) return false;
        c.req.headers.emplace(std::string(field.substr(0, colon)), Trim(field.substr(colon + 1)));
    }
    // Bodies are sized up front: a chunked one could not be bounded before it is read.
    if (c.req.has_header("Transfer-Encoding")) {
        refusal = 411;
        return false;
    }
    // An inflated body's size is only known once it is inflated (a 1 MB gzip body can grow to a
    // gigabyte): compressed request bodies are refused; no client of this server sends them.
    if (c.req.has_header("Content-Encoding") &&
        Lower(c.req.get_header_value("Content-Encoding")) != "identity") {
        refusal = 415;
        return false;
    }
    c.bodyLength = 0;
    // Two lengths could disagree about where the body ends and the next request begins.
    if (c.req.get_header_value_count("Content-Length") > 1) return false;
    if (c.req.has_header("Content-Length")) {
        const std::string v = c.req.get_header_value("Content-Length");
        std::size_t length = 0;
        // The whole value must be digits: "12abc" stops early, "-1" does not parse for an unsigned
        // type, and a number too large for size_t sets ec. These give 400, while a valid number
        // above the limit gives 413.
        const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
        if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return false;
        if (length > limits_.maxBodyBytes) {
            refusal = 413;
            return false;
        }
        c.bodyLength = length;
    }
    return true;
}

// Runs on the reactor and only prepares the answer; the bytes go out when the poll reports the
// socket writable. The connection has to close afterwards, since it is not known where the next
// request would begin.
void HttpServer::Refuse(Conn& c, int status) {
    httplib::Response res;
    res.status = status;
    c.req.path.clear();  // the head was not read whole: what path it named is not known
    if (errorBody_) errorBody_(c.req, res);
    c.out = Serialize(res, false, true);
    c.written = 0;
    c.closeAfterWrite = true;
    c.answerRequest = false;
    c.state = Conn::State::Writing;
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.writeDeadlineMs);
    Watch(c, EPOLLOUT);
}

// Takes one connection at a time from ready_, serves it outside the lock and gives it back. When
// stopping, requests still in the queue are left unserved.
void HttpServer::Worker() {
    for (;;) {
        Conn* c = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
            if (stopping_) return;
            c = ready_.front();
            ready_.pop_front();
        }
        Serve(*c);
        {
            std::lock_guard lock(mutex_);
            served_.push_back(c);
        }
        // After the push, so that the reactor finds the connection in served_ when it wakes.
        Wake();
    }
}

// Completes the request from the buffered bytes, runs its handler and leaves the result in c.out,
// or sets c.closeNow. It does not touch the socket.
void HttpServer::Serve(Conn& c) {
    httplib::Request& req = c.req;
    req.body = c.in.substr(c.headEnd, c.bodyLength);
    req.remote_addr = c.peer;
    req.remote_port = c.peerPort;
    req.local_addr = c.local;
    req.local_port = c.localPort;
    const std::size_t q = req.target.find('?');
    // Routes are looked up by the decoded path, so "/a%20b" finds "/a b"; the false leaves a plus
    // sign as it is. The split at the question mark comes first, so an encoded one stays part of
    // the path.
    req.path = httplib::detail::decode_url(req.target.substr(0, q), false);
    if (q != std::string::npos)
        httplib::detail::parse_query_text(req.target.substr(q + 1), req.params);
    // Compared as a prefix, because a charset may follow the type. Form fields join the query's in
    // req.params.
    if (Lower(req.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) ==
        0)
        httplib::detail::parse_query_text(req.body, req.params);

    httplib::Response res;
    Exchange exchange{c.arrival};
    tExchange = &exchange;
    const auto& routes = req.method == "POST" ? post_ : get_;
    // A HEAD is answered as its GET is, without the body.
    const bool head = req.method == "HEAD";
    // Methods other than GET, HEAD and POST end in the 404 below, even on a known path.
    auto route =
        req.method == "POST" || req.method == "GET" || head ? routes.find(req.path) : routes.end();
    if (route == routes.end()) {
        res.status = 404;
        if (errorBody_) errorBody_(req, res);
    } else {
        try {
            route->second(req, res);
            // httplib starts a response at -1, so a handler that set no status gets 200.
            if (res.status == -1) res.status = 200;
        } catch (const std::exception& e) {
            engine::ServiceLog(engine::LogType::Error,
                               "[LocalServer] " + req.path + " failed: " + e.what());
            // What the handler filled in before it threw must not be mixed into the error answer.
            res.headers.clear();
            res.body.clear();
            res.status = 500;
            if (errorBody_) errorBody_(req, res);
        }
    }
    tExchange = nullptr;
    if (exchange.closeWithoutAnswer) {
        c.closeNow = true;
        return;
    }
    const std::string connection = Lower(req.get_header_value("Connection"));
    // HTTP/1.1 stays open unless the client says close, HTTP/1.0 closes unless it says keep-alive.
    // A client that has shut its side cannot send another request.
    const bool keepAlive =
        !c.peerClosed &&
        (req.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive");
    c.out = Serialize(res, keepAlive, !head);
    c.closeAfterWrite = !keepAlive;
    c.answerRequest = true;
}

std::string HttpServer::Serialize(httplib::Response& res, bool keepAlive, bool withBody) {
    if (decorate_) decorate_(res);
    std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " +
                      engine::HttpReasonPhrase(res.status) + "\r\n";
    for (const auto& [name, value] : res.headers) {
        // Both are written below from the real body size and the keep-alive decision; a handler's
        // own copy could contradict them.
        if (Lower(name) == "content-length" || Lower(name) == "connection") continue;
        out.append(name).append(": ").append(value).append("\r\n");
    }
    // Also sent for a HEAD, where it gives the size the body would have had.
    out.append("Content-Length: ").append(std::to_string(res.body.size())).append("\r\n");
    out.append(keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    out.append("\r\n");
    if (withBody) out.append(res.body);
    return out;
}

// Tries to send at once. The socket is outside the poll at this point and goes back in when the
// kernel's buffer is full or the answer is finished.
void HttpServer::StartWriting(Conn& c, Clock::time_point now) {
    c.written = 0;
    c.state = Conn::State::Writing;
    c.deadline = now + std::chrono::milliseconds(limits_.writeDeadlineMs);
    OnWritable(c, now);
}

// Sends from c.written on, so a partial send resumes where it stopped. c may be destroyed on
// return, and callers must not use it afterwards.
void HttpServer::OnWritable(Conn& c, Clock::time_point now) {
    while (c.written < c.out.size()) {
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
        if (n > 0) {
            c.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(c, EPOLLOUT);
            return;
        }
        return Close(c.fd);
    }
    if (c.closeAfterWrite) {
        // Reading stops, writing ends: the client sees the whole answer, then the close.
        shutdown(c.fd, SHUT_WR);
        return Close(c.fd);
    }
    c.out.clear();
    c.written = 0;
    // With a head of 120 bytes, a body of 30 and 200 bytes held, 150 go and the 50 of the next
    // request stay.
    if (c.answerRequest) c.in.erase(0, c.headEnd + c.bodyLength);
    c.headEnd = c.bodyLength = 0;
    c.state = Conn::State::Idle;
    c.deadline = now + std::chrono::milliseconds(limits_.idleMs);
    // Must come before Advance, which takes the socket out of the poll again if the next request
    // is already complete.
    Watch(c, EPOLLIN | EPOLLRDHUP);
    // A request that came right behind the last one is already here.
    if (!c.in.empty()) Advance(c, now);
}

}  // namespace server
