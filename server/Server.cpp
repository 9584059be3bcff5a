#include "server/Server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <ctime>

#include "engine/services/common/ServiceLog.h"
#include "engine/services/crypto/Crypto.h"
#include "server/Modules.h"
#include "server/core/Router.h"

namespace server {

namespace {

/// RFC 1123 form of an instant ("Thu, 17 Dec 2026 08:30:00 GMT"), independent of the locale.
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

std::uint64_t SeedFrom(std::uint64_t seed) {
    if (seed != 0) return seed;
    auto bytes = engine::crypto::RandomBytes(8);
    std::uint64_t s = 0;
    for (auto b : bytes) s = (s << 8) | b;
    return s;
}

}  // namespace

struct LocalServer::Impl {
    std::unique_ptr<Database> db;
    std::unique_ptr<ServerContext> context;
    FaultPlan faults;
    httplib::Server http;
    std::unique_ptr<Router> router;
    std::thread listener;
    bool stopped = false;
};

engine::Result<std::unique_ptr<LocalServer>> LocalServer::Start(ServerOptions options) {
    std::unique_ptr<Database> store;
    if (options.openStoreInBackground) {
        store = Database::OpenInBackground(options.database);
    } else {
        auto db = Database::Open(options.database);
        if (!db) return engine::Error{db.error()};
        store = std::move(*db);
    }
    std::unique_ptr<LocalServer> server(new LocalServer());
    server->impl_ = std::make_unique<Impl>();
    Impl& impl = *server->impl_;
    impl.db = std::move(store);
    // Absolute, so that a store named without a directory ("eggidle-server.db") still has its
    // text-message outbox beside it.
    std::error_code ec;
    std::filesystem::path dataDir =
        options.database.empty() ? std::filesystem::path()
                                 : std::filesystem::absolute(options.database, ec).parent_path();
    impl.context =
        std::make_unique<ServerContext>(*impl.db, std::move(options.clock), SeedFrom(options.seed),
                                        options.settings, std::move(dataDir));
    impl.faults = options.faults;
    impl.router = std::make_unique<Router>(impl.http, impl.faults, *impl.context);

    ServerContext& context = *impl.context;
    const int threads = options.threads > 0 ? options.threads : 1;
    impl.http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Short keep-alive: an idle connection holds a request thread, and Stop waits for it.
    impl.http.set_keep_alive_timeout(1);
    impl.http.set_keep_alive_max_count(1000);
    // Answers are small and written in pieces: without this, Nagle and delayed ACKs cost a
    // client 40 ms per request.
    impl.http.set_tcp_nodelay(true);
    impl.http.set_payload_max_length(1 << 20);
    // The library listens with a backlog of 5: fifty clients connecting at once overflowed it,
    // and the kernel reset some of those connections after the request was sent (the client saw
    // no answer). The listening socket is raised to the system's limit once it is bound.
    auto candidates = std::make_shared<std::vector<int>>();
    impl.http.set_socket_options([candidates](socket_t sock) {
        // Not the library's SO_REUSEPORT: with it a second server on the same port shares the
        // connections with the first instead of failing to start. SO_REUSEADDR alone still lets
        // a restarted server take its port back at once.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        candidates->push_back(static_cast<int>(sock));
    });
    impl.http.set_post_routing_handler([&context](const httplib::Request&, httplib::Response& res) {
        res.set_header("Date", HttpDate(context.NowMs()));
    });
    impl.http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            WriteJson(res,
                      engine::json::Value{{"code", res.status == 404 ? 20101 : 500},
                                          {"message", res.status == 404 ? "no such path" : "error"},
                                          {"data", nullptr}},
                      res.status);
    });
    impl.http.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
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

    for (const Module& module : AllModules())
        if (auto s = module.install(*impl.router, context); !s.ok())
            return engine::Error{std::string(module.name) + ": " + s.error()};

    int port = options.port;
    if (port == 0) {
        port = impl.http.bind_to_any_port(options.host);
        if (port < 0) return engine::Error{"cannot listen on " + options.host};
    } else if (!impl.http.bind_to_port(options.host, port)) {
        return engine::Error{"cannot listen on " + options.host + ":" + std::to_string(port)};
    }
    for (int fd : *candidates) {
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
    server->host_ = options.host;
    server->port_ = port;
    impl.listener = std::thread([&impl] { impl.http.listen_after_bind(); });
    // Stop only takes effect once the listener runs: wait for it, so a Stop right after Start
    // cannot leave the thread listening for ever.
    for (int i = 0; i < 2000 && !impl.http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server;
}

LocalServer::~LocalServer() {
    Stop();
}

void LocalServer::Stop() {
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    impl_->context->RequestStop();
    impl_->http.stop();
    if (impl_->listener.joinable()) impl_->listener.join();
}

std::string LocalServer::baseUrl() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

ServerContext& LocalServer::context() {
    return *impl_->context;
}

void LocalServer::SetFaults(const FaultPlan& plan) {
    if (impl_) impl_->faults = plan;
}

}  // namespace server
