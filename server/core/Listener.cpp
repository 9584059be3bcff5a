#include "server/core/Listener.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>

#include "engine/services/common/ServiceLog.h"
#include "server/core/Router.h"

namespace server {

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

Listener::Listener(ServerContext& context, int threads, std::size_t maxBodyBytes)
    : candidates_(std::make_shared<std::vector<int>>()),
      headers_(std::make_shared<std::vector<std::pair<std::string, std::string>>>()) {
    threads = threads > 0 ? threads : 1;
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Short keep-alive: an idle connection holds a request thread, and Stop waits for it.
    http_.set_keep_alive_timeout(1);
    http_.set_keep_alive_max_count(1000);
    // Answers are small and written in pieces: without this, Nagle and delayed ACKs cost a
    // client 40 ms per request.
    http_.set_tcp_nodelay(true);
    http_.set_payload_max_length(maxBodyBytes);
    // The library listens with a backlog of 5: fifty clients connecting at once overflowed it,
    // and the kernel reset some of those connections after the request was sent (the client saw
    // no answer). The listening socket is raised to the system's limit once it is bound.
    http_.set_socket_options([candidates = candidates_](socket_t sock) {
        // Not the library's SO_REUSEPORT: with it a second server on the same port shares the
        // connections with the first instead of failing to start. SO_REUSEADDR alone still lets
        // a restarted server take its port back at once.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        candidates->push_back(static_cast<int>(sock));
    });
    http_.set_post_routing_handler(
        [&context, headers = headers_](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", HttpDate(context.NowMs()));
            for (const auto& [name, value] : *headers) res.set_header(name, value);
        });
    http_.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                   std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        engine::ServiceLog(engine::LogType::Error,
                           "[LocalServer] " + req.path + " failed: " + what);
        WriteJson(
            res, engine::json::Value{{"code", 500}, {"message", "server error"}, {"data", nullptr}},
            500);
    });
}

Listener::~Listener() {
    Stop();
}

engine::Result<int> Listener::Start(const std::string& host, int port) {
    if (port == 0) {
        port = http_.bind_to_any_port(host);
        if (port < 0) return engine::Error{"cannot listen on " + host};
    } else if (!http_.bind_to_port(host, port)) {
        return engine::Error{"cannot listen on " + host + ":" + std::to_string(port)};
    }
    for (int fd : *candidates_) {
        // Only the socket that is listening on this port: the others were closed, and their
        // numbers may belong to someone else by now.
        int listening = 0;
        socklen_t len = sizeof listening;
        sockaddr_storage addr{};
        socklen_t alen = sizeof addr;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0)
            continue;
        const int bound = addr.ss_family == AF_INET6
                              ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    // Stop only takes effect once the listener runs: wait for it, so a Stop right after Start
    // cannot leave the thread listening for ever.
    for (int i = 0; i < 2000 && !http_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void Listener::Stop() {
    http_.stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace server
