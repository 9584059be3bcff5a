#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/Wire.h"
#include "server/core/Database.h"
#include "support/PgCluster.h"
#include "support/TestKit.h"

namespace servertest {

using engine::json::Value;

/// A shell command line's exit status and what it printed on standard output (add 2>&1 for
/// standard error), for tests of the eggidle-server binary.
struct Ran {
    int status = -1;
    std::string out;
};
inline Ran RunShell(const std::string& line) {
    Ran r;
    FILE* p = popen(line.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    return r;
}

/// Keys of the test servers (any 16/16/12 characters will do).
inline Value TestSettings() {
    return Value{
        {"cash",
         {{"key", "0123456789abcdef"}, {"iv", "fedcba9876543210"}, {"salt", "saltsaltsalt"}}},
        {"localServer", {{"startDiamonds", 500}}}};
}

/// The game's WeChat binding body for a test user: open id "open-" + the union id.
inline Value WechatBindBody(const std::string& unionId) {
    return Value{{"open_id", "open-" + unionId},
                 {"nickname", "玩家"},
                 {"headimgurl", ""},
                 {"sex", 1},
                 {"province", ""},
                 {"city", ""},
                 {"country", "CN"},
                 {"unionid", unionId}};
}

}  // namespace servertest

namespace server {
/// Test names say which store they ran on.
inline void PrintTo(StoreKind kind, std::ostream* out) {
    *out << (kind == StoreKind::Sqlite ? "SQLite" : "PostgreSQL");
}
}  // namespace server

namespace servertest {

/// Tests of a suite derived from this run once on each backend of the store: a SQLite file and
/// a PostgreSQL database of their own (EGGIDLE_ON_EACH_STORE after the suite).
class OnEachStore : public ::testing::TestWithParam<server::StoreKind> {
  protected:
    ~OnEachStore() override {
        if (!pg_.empty()) testkit::PgCluster::Shared().DropDatabase(pg_);
    }

    bool postgres() const { return GetParam() == server::StoreKind::Postgres; }

    /// The test's store, empty when first asked for, the same one after.
    std::filesystem::path Store() {
        if (!postgres()) return storeDir_.path() / "server.db";
        if (pg_.empty()) {
            auto& cluster = testkit::PgCluster::Shared();
            if (!cluster.ok())
                ADD_FAILURE() << "no PostgreSQL for the test: " << cluster.error();
            else
                pg_ = cluster.NewDatabase();
        }
        return pg_;
    }

  private:
    testkit::TempDir storeDir_{"eggidle-store"};
    std::string pg_;
};

#define EGGIDLE_ON_EACH_STORE(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        On, Suite, ::testing::Values(server::StoreKind::Sqlite, server::StoreKind::Postgres),    \
        [](const ::testing::TestParamInfo<server::StoreKind>& info) {                            \
            return std::string(info.param == server::StoreKind::Sqlite ? "Sqlite" : "Postgres"); \
        })

/// A local server on a free loopback port with a clock the test moves.
class TestServer {
  public:
    explicit TestServer(std::filesystem::path db = {}, Value settings = TestSettings(),
                        server::FaultPlan faults = {},
                        std::optional<server::console::ConsoleOptions> console = std::nullopt,
                        server::HttpLimits limits = {}) {
        server::ServerOptions o;
        o.console = std::move(console);
        // A PostgreSQL store has no folder of its own for the outbox: the test's files go here.
        if (server::IsPostgresAddress(db.string())) o.dataDir = files.path();
        o.limits = limits;
        o.database = std::move(db);
        o.settings = settings;
        o.faults = std::move(faults);
        o.seed = 42;
        o.clock = [this] { return clockMs.load(); };
        auto s = server::LocalServer::Start(std::move(o));
        if (!s)
            error = s.error();
        else
            server = std::move(*s);
        auto k = server::cash::CashKeys::FromSettings(SettingsOf(settings));
        keys = k ? *k : server::cash::CashKeys{"0000000000000000", "0000000000000000", "x"};
        cipher = *server::cash::BodyCipher::Create(keys);
    }

    static engine::Settings SettingsOf(const Value& doc) {
        engine::Settings s;
        (void)s.LoadText(engine::json::Dump(doc));
        return s;
    }

    std::int64_t nowSeconds() const { return clockMs.load() / 1000; }
    void AdvanceSeconds(std::int64_t s) { clockMs += s * 1000; }

    testkit::TempDir files{"eggidle-server-files"};
    /// 2026-12-17 12:00:00 UTC.
    std::atomic<std::int64_t> clockMs{1797508800000};
    std::unique_ptr<server::LocalServer> server;
    std::string error;
    server::cash::CashKeys keys;
    std::shared_ptr<server::cash::BodyCipher> cipher;
};

/// An answer as the test sees it: the HTTP status (0: no answer at all) and the parsed body.
struct Answer {
    int status = 0;
    std::string body;
    Value doc;
    int code() const {
        return doc.is_object() && doc.contains("code") ? doc["code"].get<int>() : -999;
    }
    const Value& data() const { return doc["data"]; }
};

/// What to break in one request.
struct Tamper {
    std::optional<std::int64_t> signAs;    // user id put into the signature
    std::optional<std::string> token;      // "Authorization" sent
    std::int64_t timestampShift = 0;       // seconds added to the timestamp
    std::optional<std::string> signature;  // signature sent instead of the real one
    std::optional<std::string> data;       // "data" sent (and signed) instead of the real one
};

/// One request's form and headers as they go on the wire, to send again unchanged.
struct Form {
    std::string path;
    httplib::Params fields;
    httplib::Headers headers;
};

/// Plays the game's side of the cash protocol, with knobs to break each part of a request.
class CashClient {
  public:
    using Tamper = servertest::Tamper;

    CashClient(TestServer& server, std::string udid)
        : server_(server),
          udid_(std::move(udid)),
          http_("127.0.0.1", server.server ? server.server->port() : 1) {
        http_.set_read_timeout(10, 0);
        http_.set_connection_timeout(5, 0);
    }

    Value LoginBody(int version = 1) const {
        return Value{{"type", 1},
                     {"bundle_id", "com.example.egg"},
                     {"bundle_version", version},
                     {"d_udid", udid_},
                     {"d_timezone", "+08:00"},
                     {"d_timezone_str", "(UTC+08:00) 北京"},
                     {"d_lat", 0.0},
                     {"d_lng", 0.0},
                     {"d_location", "CN"},
                     {"d_language", "zh"},
                     {"d_country", "CN"},
                     {"d_idfa", ""},
                     {"appsflyer_id", ""},
                     {"d_os", "android"}};
    }

    Answer Login(int version = 1) {
        Answer a = Post("/api/v1/user/login", LoginBody(version));
        if (a.code() == 0) {
            userId = a.data()["user_id"].get<std::int64_t>();
            token = a.data()["authorization"].get<std::string>();
        }
        return a;
    }

    /// The request Post would send; `key` becomes its "Idempotency-Key" header.
    Form Seal(const std::string& path, const Value& body,
              const std::optional<std::string>& key = {}) const {
        const auto sealed =
            server::cash::SealRequest(*server_.cipher, server_.keys.salt, engine::json::Dump(body),
                                      userId, server_.nowSeconds());
        Form f{path,
               {{"data", sealed.data},
                {"signature", sealed.signature},
                {"timestamp", sealed.timestamp}},
               {{"Authorization", token}}};
        if (key) f.headers.emplace("Idempotency-Key", *key);
        return f;
    }

    Answer Send(const Form& f) { return Read(http_.Post(f.path, f.headers, f.fields)); }

    /// Post with an "Idempotency-Key", as the game sends every cash operation.
    Answer PostKeyed(const std::string& path, const Value& body, const std::string& key) {
        return Send(Seal(path, body, key));
    }

    Answer Post(const std::string& path, const Value& body, const Tamper& t = {}) {
        const std::string json = engine::json::Dump(body);
        auto sealed = server::cash::SealRequest(*server_.cipher, server_.keys.salt, json,
                                                t.signAs.value_or(userId),
                                                server_.nowSeconds() + t.timestampShift);
        if (t.data) {  // signed as sent, so the server gets past the signature to the body
            sealed.data = *t.data;
            sealed.signature = server::cash::Signature(sealed.data, server_.keys.salt,
                                                       t.signAs.value_or(userId), sealed.timestamp);
        }
        httplib::Params form{{"data", sealed.data},
                             {"signature", t.signature.value_or(sealed.signature)},
                             {"timestamp", sealed.timestamp}};
        // A key of its own, as the game sends with every operation it starts: repeated forms
        // (the same body in the same second) are then separate operations, as in the game.
        httplib::Headers headers{{"Authorization", t.token.value_or(token)},
                                 {"Idempotency-Key", NewKey()}};
        return Read(http_.Post(path, headers, form));
    }

    Answer Get(const std::string& path) { return Read(http_.Get(path)); }

    static Answer Read(const httplib::Result& r) {
        Answer a;
        if (!r) return a;
        a.status = r->status;
        a.body = r->body;
        if (auto doc = engine::json::Parse(r->body)) a.doc = *doc;
        return a;
    }

    std::int64_t userId = 0;
    std::string token;

  private:
    /// Unique in the process: clients of one account must not share keys by accident.
    static std::string NewKey() {
        static std::atomic<int> sent{0};
        return "test-" + std::to_string(++sent);
    }

    TestServer& server_;
    std::string udid_;
    httplib::Client http_;
};

}  // namespace servertest
