#include "server/Server.h"

#include "engine/services/crypto/Crypto.h"
#include "server/Modules.h"
#include "server/console/Console.h"
#include "server/console/Store.h"
#include "server/core/Router.h"

namespace server {

namespace {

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
    std::unique_ptr<HttpServer> http;
    std::unique_ptr<Router> router;
    std::unique_ptr<console::Console> console;
    std::string consoleError;
    bool stopped = false;
};

engine::Result<std::unique_ptr<LocalServer>> LocalServer::Start(ServerOptions options) {
    std::unique_ptr<Database> store;
    const int threads = options.threads > 0 ? options.threads : 1;
    StoreOptions storeOptions;
    storeOptions.poolSize = options.storePool > 0 ? options.storePool : threads;
    storeOptions.refuseSymlink = options.refuseSymlinkedStore;
    const bool shared = IsPostgresAddress(options.database.string());
    if (options.openStoreInBackground) {
        store = Database::OpenInBackground(options.database, storeOptions);
    } else {
        auto db = Database::Open(options.database, storeOptions);
        if (!db) return engine::Error{db.error()};
        store = std::move(*db);
    }
    std::unique_ptr<LocalServer> server(new LocalServer());
    server->impl_ = std::make_unique<Impl>();
    Impl& impl = *server->impl_;
    impl.db = std::move(store);
    // Absolute, so that a store named without a directory ("eggidle-server.db") still has its
    // text-message outbox beside it. A shared PostgreSQL store has no folder: each process keeps
    // its outbox in its working directory.
    std::error_code ec;
    std::filesystem::path dataDir =
        !options.dataDir.empty()   ? options.dataDir
        : shared                   ? std::filesystem::current_path(ec)
        : options.database.empty() ? std::filesystem::path()
                                   : std::filesystem::absolute(options.database, ec).parent_path();
    impl.context =
        std::make_unique<ServerContext>(*impl.db, std::move(options.clock), SeedFrom(options.seed),
                                        options.settings, std::move(dataDir));
    impl.faults = options.faults;
    ServerContext& context = *impl.context;
    impl.http = std::make_unique<HttpServer>(threads, options.limits);
    impl.router = std::make_unique<Router>(*impl.http, impl.faults, context);
    impl.http->SetDecorator(
        [&context](httplib::Response& res) { res.set_header("Date", HttpDate(context.NowMs())); });
    impl.http->SetErrorBody([](const httplib::Request&, httplib::Response& res) {
        const bool missing = res.status == 404;
        const char* message = missing             ? "no such path"
                              : res.status == 413 ? "request too large"
                              : res.status == 415 ? "compressed bodies are not accepted"
                                                  : "error";
        WriteJson(res,
                  engine::json::Value{
                      {"code", missing ? 20101 : 500}, {"message", message}, {"data", nullptr}},
                  res.status);
    });

    for (const Module& module : AllModules())
        if (auto s = module.install(*impl.router, context); !s.ok())
            return engine::Error{std::string(module.name) + ": " + s.error()};

    auto port = impl.http->Bind(options.host, options.port);
    if (!port) return engine::Error{port.error()};
    server->host_ = options.host;
    server->port_ = *port;
    impl.http->Start();
    if (options.console) {
        // The game's services do not depend on the console: a console that cannot listen is
        // reported, and the server runs on without it.
        auto started = console::Console::Start(context, *options.console);
        if (started)
            impl.console = std::move(*started);
        else
            impl.consoleError = "the console did not start: " + started.error();
    }
    return server;
}

LocalServer::~LocalServer() {
    Stop();
}

void LocalServer::Stop() {
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    impl_->context->RequestStop();
    if (impl_->console) impl_->console->Stop();
    impl_->http->Stop();
}

std::string LocalServer::baseUrl() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

int LocalServer::consolePort() const {
    return impl_ && impl_->console ? impl_->console->port() : 0;
}

const std::string& LocalServer::consoleError() const {
    return impl_->consoleError;
}

ServerContext& LocalServer::context() {
    return *impl_->context;
}

void LocalServer::SetFaults(const FaultPlan& plan) {
    if (impl_) impl_->faults = plan;
}

}  // namespace server
