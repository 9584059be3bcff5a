#include "app/EmbeddedServer.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "cash/CashServerHelper.h"
#include "engine/core/App.h"
#include "engine/core/StartupTrace.h"
#include "engine/services/Services.h"
#include "engine/services/common/ServiceLog.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/settings/Settings.h"
#include "server/Server.h"

using cash::CashServerHelper;

namespace app {

namespace {

/// Request threads of the embedded server: they run requests read whole (idle and slow
/// connections hold none), so a few serve the game's requests in flight.
constexpr int kEmbeddedThreads = 8;

/// The game's wall clock as the server's threads read it: the main thread publishes the offset
/// from the machine's clock once per frame (the game's clock itself is not for other threads).
struct ClockLink {
    std::atomic<std::int64_t> offsetMs{0};
};

using Started = engine::Result<std::unique_ptr<server::LocalServer>>;

/// Lives with the application; stopping the server joins its threads before the records go.
struct EmbeddedServerHolder {
    std::unique_ptr<server::LocalServer> server;
    /// A start begun on a worker (BeginEmbeddedServer) and not yet taken.
    std::future<Started> starting;
    ~EmbeddedServerHolder() {
        if (starting.valid()) {
            if (auto started = starting.get()) (*started)->Stop();
        }
        if (server) server->Stop();
    }
};

void Log(engine::LogType type, const std::string& text) {
    engine::ServiceLog(type, "[LocalServer] " + text);
}

/// "localServer.faults": absent or null for none, a fault plan inline, or the path of a file.
server::FaultPlan FaultsFromSettings(const engine::Settings& settings) {
    const auto* v = settings.Find("localServer.faults");
    if (!v || v->is_null()) return {};
    auto plan = v->is_string() ? server::FaultPlan::FromFile(v->get<std::string>())
                               : server::FaultPlan::FromJson(*v);
    if (!plan) {
        Log(engine::LogType::Error, "localServer.faults ignored: " + plan.error());
        return {};
    }
    return *plan;
}

/// The port of the last run, kept beside the server's store. Addresses the server handed out
/// outlive the run that served them — the bound WeChat head picture's address is stored in the
/// account — so the server listens where it did before whenever that port is still free.
std::filesystem::path PortFile() {
    return engine::Services::DataDir() / "server.port";
}

int LastPort() {
    std::ifstream in(PortFile());
    if (!in) return 0;
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    int port = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
    const bool whole = end == s.data() + s.size() || std::string_view(end) == "\n";
    if (ec != std::errc{} || !whole || port < 1024 || port > 65535) {
        Log(engine::LogType::Warning, PortFile().string() + " holds no port; a free one is used");
        return 0;
    }
    return port;
}

void KeepPort(int port) {
    const std::filesystem::path file = PortFile();
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        if (!out.flush()) {
            Log(engine::LogType::Warning, "cannot write " + tmp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) Log(engine::LogType::Warning, "cannot write " + file.string() + ": " + ec.message());
}

/// Starts the server on the last run's port, or on a free one when that is taken.
Started StartServer(server::ServerOptions options) {
    auto retry = options;
    auto started = server::LocalServer::Start(std::move(options));
    if (!started && retry.port != 0) {
        Log(engine::LogType::Log, "port " + std::to_string(retry.port) +
                                      " of the last run is taken (" + started.error() +
                                      "); a free one is used");
        retry.port = 0;
        started = server::LocalServer::Start(std::move(retry));
    }
    return started;
}

/// What the server is started with; links its clock to the game's (a system of every frame).
server::ServerOptions ServerOptionsNow(engine::Settings& settings) {
    engine::App& app = engine::App::Current();
    auto link = std::make_shared<ClockLink>();
    auto publish = [link, &app] {
        link->offsetMs = app.clock().wallClockMs() - server::SystemClockMs();
    };
    publish();
    app.AddSystem(engine::FramePhase::Input, publish);

    server::ServerOptions options;
    options.database = engine::Services::DataDir() / "server.db";
    options.settings = settings.document();
    options.faults = FaultsFromSettings(settings);
    options.clock = [link] { return server::SystemClockMs() + link->offsetMs.load(); };
    options.threads = kEmbeddedThreads;
    options.openStoreInBackground = true;
    // As prefs.db beside it: a link planted in the data directory must not send the accounts'
    // store elsewhere.
    options.refuseSymlinkedStore = true;
    options.port = LastPort();
    // "localServer.console": a port for the operator's console (0: a free one), on loopback
    // only; absent or null: no console.
    if (const auto* console = settings.Find("localServer.console");
        console && !console->is_null()) {
        if (console->is_number_integer() && console->get<std::int64_t>() >= 0 &&
            console->get<std::int64_t>() <= 65535)
            options.console = server::console::ConsoleOptions{"127.0.0.1", console->get<int>()};
        else
            Log(engine::LogType::Warning, "localServer.console ignored: not a port (0..65535)");
    }
    return options;
}

}  // namespace

void BeginEmbeddedServer() {
    engine::Settings& settings = engine::Settings::Current();
    if (!settings.GetBool("localServer.embedded", false)) return;
    auto& holder = engine::App::Current().State<EmbeddedServerHolder>();
    if (holder.server || holder.starting.valid()) return;
    holder.starting = std::async(std::launch::async, [options = ServerOptionsNow(settings),
                                                      trace = engine::StartupTrace::Current()] {
        engine::StartupTrace::NameThisThread("server start");
        engine::TraceSpan span(trace, "embedded server: store, listener, threads");
        return StartServer(options);
    });
}

void StartEmbeddedServer() {
    engine::Settings& settings = engine::Settings::Current();
    if (!settings.GetBool("localServer.embedded", false)) return;
    auto& holder = engine::App::Current().State<EmbeddedServerHolder>();
    if (holder.server) return;
    Started started =
        holder.starting.valid() ? holder.starting.get() : StartServer(ServerOptionsNow(settings));
    if (!started) {
        Log(engine::LogType::Error, "the embedded server did not start: " + started.error());
        return;
    }
    if (!(*started)->consoleError().empty())
        Log(engine::LogType::Error, (*started)->consoleError());
    else if ((*started)->consolePort() != 0)
        Log(engine::LogType::Log, "operator console at http://127.0.0.1:" +
                                      std::to_string((*started)->consolePort()) + "/");
    const std::string base = (*started)->baseUrl();
    KeepPort((*started)->port());
    settings.Set("cash.url", base + "/api");
    settings.Set("cash.s3", base + "/s3/config.json");
    settings.Set("time.webTimeUrl", base + "/");
    settings.Set("wechat.apiBase", base);
    settings.Set("analytics.domain", base);
    // The address a remote configuration stored last time names the last run's port: the first
    // progress upload would carry this account's token there before this run's configuration
    // replaces it. This run's configuration stores the new one.
    engine::Services::Prefs().DeleteKey(CashServerHelper::kUrlPrefsKey);
    holder.server = std::move(*started);
}

}  // namespace app
