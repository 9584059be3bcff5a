// The store itself: its schema versions, its addresses, several servers on one store at once,
// many threads' transactions at once, SQLite's checkpoints, and a database connection that goes
// away.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/core/Migrations.h"

namespace servertest {
namespace {

namespace ops = server::cash::ops;

std::int64_t Coins(const Answer& a) {
    return a.data()["balance"]["coins"].get<std::int64_t>();
}

// ---- schema versions ----------------------------------------------------------------------

class Schema : public OnEachStore {};

TEST_P(Schema, IsMadeOnceAndAStoreOfANewerServerIsRefused) {
    {
        auto first = server::Database::Open(Store());
        ASSERT_TRUE(first) << first.error();
        EXPECT_EQ((*first)->schemaVersion(), server::NewestSchemaVersion());
    }
    auto again = server::Database::Migrate(Store());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, (std::pair{server::NewestSchemaVersion(), server::NewestSchemaVersion()}));

    auto db = server::Database::Open(Store());
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->Run([](server::Transaction& tx) {
        tx.Prepare("INSERT INTO schema_version(version, name, applied_at) VALUES(999, 'x', 0)")
            .Run();
    }));
    db->reset();
    auto refused = server::Database::Open(Store());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("newer"), std::string::npos) << refused.error();
}

TEST_P(Schema, ServersStartingAtOnceOnANewStoreMigrateItOnce) {
    std::vector<std::thread> starts;
    std::vector<std::string> errors(4);
    for (std::size_t i = 0; i < errors.size(); ++i)
        starts.emplace_back([&, i] {
            auto db = server::Database::Open(Store());
            if (!db) errors[i] = db.error();
        });
    for (auto& t : starts) t.join();
    for (const auto& e : errors) EXPECT_EQ(e, "");
    auto db = server::Database::Open(Store());
    ASSERT_TRUE(db);
    std::int64_t rows = 0;
    ASSERT_TRUE((*db)->Run([&](server::Transaction& tx) {
        auto st = tx.Prepare("SELECT COUNT(*) FROM schema_version");
        rows = st.Step() ? st.Int(0) : -1;
    }));
    EXPECT_EQ(rows, server::NewestSchemaVersion());
}

EGGIDLE_ON_EACH_STORE(Schema);

// The tables as the server made them before it kept schema versions, with a player in them.
constexpr const char* kStoreOfBefore = R"sql(
CREATE TABLE accounts(user_id INTEGER PRIMARY KEY AUTOINCREMENT, udid TEXT NOT NULL UNIQUE,
    token_hash TEXT, coins INTEGER NOT NULL, chips INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL, last_login INTEGER NOT NULL,
    bundle_version INTEGER NOT NULL DEFAULT 0, max_egg_lv INTEGER NOT NULL DEFAULT 1,
    progress TEXT NOT NULL DEFAULT '', smash_count INTEGER NOT NULL DEFAULT 0,
    new_user_used INTEGER NOT NULL DEFAULT 0, phone TEXT UNIQUE);
CREATE INDEX accounts_token ON accounts(token_hash);
CREATE TABLE daily_counts(user_id INTEGER NOT NULL, kind TEXT NOT NULL, day TEXT NOT NULL,
    count INTEGER NOT NULL, PRIMARY KEY(user_id, kind, day));
CREATE TABLE ip_records(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,
    url TEXT NOT NULL, info TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE wx_codes(hash TEXT PRIMARY KEY, appid TEXT NOT NULL, user TEXT NOT NULL,
    issued_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
INSERT INTO accounts(udid, coins, chips, created_at, last_login, progress)
    VALUES('udid-old', 1234, 56000, 1, 1, '{"userInfo":{"maxEggLv":9}}');
INSERT INTO daily_counts VALUES(1, 'task:1', '2026-12-17', 1);
INSERT INTO wx_codes VALUES('h', 'app', 'player', 1, 0);
)sql";

TEST(SchemaOfBefore, AStoreFromBeforeVersionsMigratesAndKeepsEveryRow) {
    testkit::TempDir dir;
    const auto file = dir.path() / "server.db";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, kStoreOfBefore, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    TestServer s(file);
    ASSERT_TRUE(s.server) << s.error;
    EXPECT_EQ(s.server->context().db().schemaVersion(), server::NewestSchemaVersion());
    CashClient old(s, "udid-old");
    Answer a = old.Login();
    ASSERT_EQ(a.code(), 0) << a.body;
    EXPECT_EQ(old.userId, 1);
    EXPECT_EQ(a.data()["balance"], (Value{{"chips", 56000}, {"coins", 1234}}));
    EXPECT_EQ(old.Post("/api/v1/dailytask/coin", {{"task_type", 1}, {"amount", 10}}).code(), 40203)
        << "today's claim is still counted";
    EXPECT_EQ(old.Post("/api/v1/ip/record", {{"url", "http://x"}}).code(), 0);
    std::string user;
    ASSERT_TRUE(s.server->context().db().Run([&](server::Transaction& tx) {
        auto st = tx.Prepare("SELECT \"user\" FROM wx_codes WHERE hash = 'h'");
        user = st.Step() ? st.Text(0) : "";
    }));
    EXPECT_EQ(user, "player");
}

// ---- addresses ----------------------------------------------------------------------------

TEST(StoreAddress, PostgresIsToldFromAFileAndItsPasswordNeverShows) {
    struct Case {
        const char* where;
        bool postgres;
    } cases[] = {
        {"postgresql://eggidle:s3cret@db.example:5433/cash", true},
        {"postgres://eggidle:s3cret@db.example/cash", true},
        {"postgresql://", true},
        {"host=db.example dbname=cash user=eggidle password=s3cret", true},
        {"dbname=cash password = s3cret", true},
        {"server.db", false},
        {"/var/lib/eggidle/a=b.db", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::IsPostgresAddress(c.where), c.postgres) << c.where;
        const std::string shown = server::DescribeStore(c.where);
        EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("PostgreSQL") == 0, c.postgres) << shown;
    }
    EXPECT_EQ(server::DescribeStore("postgresql://eggidle:s3cret@db.example:5433/cash"),
              "PostgreSQL database cash on db.example:5433 as eggidle");

    // A database that cannot be reached fails the start, and the reason leaves the password out.
    server::ServerOptions o;
    o.settings = TestSettings();
    o.database = "postgresql://eggidle:s3cret@127.0.0.1:1/cash?connect_timeout=2";
    auto s = server::LocalServer::Start(o);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().find("s3cret"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("127.0.0.1"), std::string::npos) << s.error();
}

// ---- several servers on one store ---------------------------------------------------------

/// Two servers on one store, as two processes behind a load balancer would be, and requests
/// sent to both at once.
class SharedStore : public OnEachStore {
  protected:
    SharedStore() : a(Store()), b(Store()) {}
    void SetUp() override {
        ASSERT_TRUE(a.server) << a.error;
        ASSERT_TRUE(b.server) << b.error;
    }

    /// `n` requests at once, alternating between the servers; their codes.
    std::vector<int> AtOnce(int n, const std::function<int(TestServer&, int)>& request) {
        std::vector<int> codes(static_cast<std::size_t>(n));
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back(
                [&, i] { codes[static_cast<std::size_t>(i)] = request(i % 2 ? b : a, i); });
        for (auto& t : threads) t.join();
        return codes;
    }

    /// A client signed in as `owner`, on server `s`.
    static CashClient As(TestServer& s, const CashClient& owner, const std::string& udid) {
        CashClient c(s, udid);
        c.userId = owner.userId;
        c.token = owner.token;
        return c;
    }

    TestServer a, b;
};

TEST_P(SharedStore, BalancesLimitsAndAccountsHoldAcrossServers) {
    CashClient player(a, "udid-p");
    ASSERT_EQ(player.Login().code(), 0);

    // 500 diamonds, twelve purchases of 100 at once: five go through, whichever server.
    auto spent = AtOnce(12, [&](TestServer& s, int) {
        return As(s, player, "udid-p")
            .Post("/api/v1/coin/consume", {{"type", 2}, {"amount", 100}})
            .code();
    });
    EXPECT_EQ(std::count(spent.begin(), spent.end(), 0), 5);
    EXPECT_EQ(std::count(spent.begin(), spent.end(), 40503), 7);

    // A daily task pays once, however many servers are asked at the same moment.
    auto claims = AtOnce(8, [&](TestServer& s, int) {
        return As(s, player, "udid-p")
            .Post("/api/v1/dailytask/coin", {{"task_type", 3}, {"amount", 200}})
            .code();
    });
    EXPECT_EQ(std::count(claims.begin(), claims.end(), 0), 1);
    EXPECT_EQ(std::count(claims.begin(), claims.end(), 40203), 7);
    CashClient check(b, "udid-p");
    check.userId = player.userId;
    Answer after = check.Login();
    EXPECT_EQ(Coins(after), 200);

    // One device logging in for the first time on both servers at once gets one account. A
    // login that commits after one that arrived later is refused (500): it must not replace the
    // later one's token (docs/server.md, "Deadline").
    std::vector<std::int64_t> ids(8);
    auto codes = AtOnce(8, [&](TestServer& s, int i) {
        CashClient fresh(s, "udid-new");
        const int code = fresh.Login().code();
        ids[static_cast<std::size_t>(i)] = fresh.userId;
        return code;
    });
    const auto answered = std::count(codes.begin(), codes.end(), 0);
    EXPECT_GE(answered, 1);
    EXPECT_EQ(answered + std::count(codes.begin(), codes.end(), 500), 8);
    const std::int64_t id = *std::max_element(ids.begin(), ids.end());
    EXPECT_NE(id, 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), answered);
}

// A retry that arrives while the first attempt still runs, on the other server: one purchase,
// and every attempt answers it.
TEST_P(SharedStore, AttemptsOfOneKeyAtOnceOnBothServersApplyItOnce) {
    CashClient player(a, "udid-p");
    ASSERT_EQ(player.Login().code(), 0);
    std::vector<std::string> bodies(8);
    auto codes = AtOnce(8, [&](TestServer& s, int i) {
        Answer r = As(s, player, "udid-p")
                       .PostKeyed("/api/v1/coin/consume", {{"type", 2}, {"amount", 100}}, "egg-1");
        bodies[static_cast<std::size_t>(i)] = r.body;
        return r.code();
    });
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 8);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), bodies[0]), 8);
    EXPECT_EQ(Coins(player.Login()), 400);
}

TEST_P(SharedStore, AUnionIdBindsToOneAccountWhenManyBindItAtOnce) {
    std::vector<CashClient> players;
    for (int i = 0; i < 8; ++i) {
        players.emplace_back(i % 2 ? b : a, "udid-" + std::to_string(i));
        ASSERT_EQ(players.back().Login().code(), 0);
    }
    auto codes = AtOnce(8, [&](TestServer&, int i) {
        return players[static_cast<std::size_t>(i)]
            .Post("/api/v1/user/wechat/bind", WechatBindBody("union-shared"))
            .code();
    });
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 30406), 7);
}

TEST_P(SharedStore, AnApplicationIsSettledOnceWhenOperatorsRace) {
    CashClient player(a, "udid-p");
    ASSERT_EQ(player.Login().code(), 0);
    auto store = server::Database::OpenExisting(Store());
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE(ops::GrantCoupons(**store, player.userId, 20000));
    ASSERT_EQ(player
                  .Post("/api/v1/cash/apply",
                        {{"cash_config_id", 4}, {"phone", "13800138000"}, {"name", "张三"}})
                  .code(),
              50102);  // 100000 needed
    ASSERT_EQ(player.Post("/api/v1/user/wechat/bind", WechatBindBody("u")).code(), 0);
    ASSERT_EQ(
        player.Post("/api/v1/cash/apply", {{"cash_config_id", 2}, {"wx_open_id", "open-u"}}).code(),
        0);
    // Four operators, two paying and two rejecting, each on a connection of its own.
    std::vector<std::unique_ptr<server::Database>> operators;
    for (int i = 0; i < 4; ++i) {
        auto db = server::Database::OpenExisting(Store());
        ASSERT_TRUE(db) << db.error();
        operators.push_back(std::move(*db));
    }
    std::vector<int> done(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            auto r = i % 2 ? ops::Reject(*operators[static_cast<std::size_t>(i)], 1, 100)
                           : ops::Pay(*operators[static_cast<std::size_t>(i)], 1, 100);
            done[static_cast<std::size_t>(i)] = r ? 1 : 0;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 1);
    auto rows = ops::ListApplications(**store);
    ASSERT_TRUE(rows && rows->size() == 1u);
    const int status = (*rows)[0].status;
    const std::int64_t coupons = player.Login().data()["balance"]["chips"].get<std::int64_t>();
    // Rejected: the 10000 frozen come back once; paid: they stay spent.
    EXPECT_EQ(coupons, status == server::cash::kApplicationRejected ? 20000 : 10000) << status;
}

EGGIDLE_ON_EACH_STORE(SharedStore);

// ---- transactions in each other's way -----------------------------------------------------

class Transactions : public OnEachStore {};

TEST_P(Transactions, WorkInAnotherTransactionsWayRunsAgainAFewTimesThenFails) {
    server::StoreOptions two;
    two.poolSize = 2;
    auto db = server::Database::Open(Store(), two);
    ASSERT_TRUE(db) << db.error();
    int runs = 0;
    auto gaveUp = (*db)->Run([&](server::Transaction& tx) {
        ++runs;
        tx.Fail("in the way", true);
    });
    ASSERT_FALSE(gaveUp);
    EXPECT_NE(gaveUp.error().find("gave up after"), std::string::npos) << gaveUp.error();
    EXPECT_EQ(runs, 6);
    runs = 0;
    EXPECT_FALSE((*db)->Run([&](server::Transaction& tx) {
        ++runs;
        tx.Fail("broken");
    }));
    EXPECT_EQ(runs, 1) << "other failures are not tried again";

    if (!postgres()) return;  // SQLite runs one transaction at a time: no deadlock to meet
    // Two transactions that lock two rows in opposite orders: PostgreSQL ends one of them as a
    // deadlock, and it runs again once the other is done. Both changes count once.
    ASSERT_TRUE(
        (*db)->Exec("CREATE TABLE pair(id INTEGER PRIMARY KEY, v INTEGER NOT NULL);"
                    "INSERT INTO pair VALUES(1, 0), (2, 0);"));
    std::atomic<int> first{0}, attempts{0};
    auto bump = [&](int a, int b) {
        return (*db)->Run([&, a, b](server::Transaction& tx) {
            const bool again = attempts++ >= 2;
            // Stepped, so that it runs now (a Run may wait for the commit to travel with it):
            // the first time through, each waits until the other holds its first row. The second
            // goes with the commit, whose deadlock is run again as a statement's is.
            tx.Prepare("UPDATE pair SET v = v + 1 WHERE id = ? RETURNING id").Bind(1, a).Step();
            ++first;
            for (int i = 0; !again && first < 2 && i < 2000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tx.Prepare("UPDATE pair SET v = v + 1 WHERE id = ?").Bind(1, b).Run();
        });
    };
    engine::Status one, other;
    std::thread t([&] { one = bump(1, 2); });
    other = bump(2, 1);
    t.join();
    EXPECT_TRUE(one) << one.error();
    EXPECT_TRUE(other) << other.error();
    EXPECT_GE(attempts, 3) << "one of them met the other and ran again";
    std::int64_t sum = 0;
    ASSERT_TRUE((*db)->Run([&](server::Transaction& tx) {
        auto st = tx.Prepare("SELECT SUM(v) FROM pair");
        sum = st.Step() ? st.Int(0) : -1;
    }));
    EXPECT_EQ(sum, 4);
}

TEST_P(Transactions, AFailedStatementFailsTheWholeTransactionWhereverItsOutcomeArrives) {
    auto db = server::Database::Open(Store());
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE((*db)->Exec("CREATE TABLE kept(id INTEGER PRIMARY KEY, v INTEGER NOT NULL);"));
    auto count = [&] {
        std::int64_t n = -1;
        EXPECT_TRUE((*db)->Run([&](server::Transaction& tx) {
            auto st = tx.Prepare("SELECT COUNT(*) FROM kept");
            n = st.Step() ? st.Int(0) : -1;
        }));
        return n;
    };
    const char* add = "INSERT INTO kept(id, v) VALUES(?, ?)";
    // Statements run for their effect may travel with the commit: the one that fails must take
    // the commit down with it, and with it the good ones sent before.
    auto failed = (*db)->Run([&](server::Transaction& tx) {
        tx.Prepare(add).Bind(1, 1).Bind(2, 10).Run();
        tx.Prepare(add).Bind(1, 2).BindNull(2).Run();
        tx.Prepare(add).Bind(1, 3).Bind(2, 30).Run();
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(count(), 0);
    // A statement stepped after the failed one reads nothing; the failure is the first one.
    bool read = true;
    failed = (*db)->Run([&](server::Transaction& tx) {
        tx.Prepare(add).Bind(1, 4).BindNull(2).Run();
        auto st = tx.Prepare("SELECT COUNT(*) FROM kept");
        read = st.Step();
    });
    ASSERT_FALSE(failed);
    EXPECT_FALSE(read);
    EXPECT_NE(failed.error().find("kept"), std::string::npos) << failed.error();
    // A refusal undoes what was sent, and the connection serves the next transaction.
    EXPECT_TRUE((*db)->Run([&](server::Transaction& tx) {
        tx.Prepare(add).Bind(1, 5).Bind(2, 50).Run();
        tx.Discard();
    }));
    EXPECT_TRUE(
        (*db)->Run([&](server::Transaction& tx) { tx.Prepare(add).Bind(1, 6).Bind(2, 60).Run(); }));
    EXPECT_EQ(count(), 1);
}

EGGIDLE_ON_EACH_STORE(Transactions);

// Many request threads at once, each transaction ending its own way: committed, discarded,
// failed, or its work throwing. Each thread gets its own transaction's outcome (its status, its
// exception, what it read), and only the committed ones count. On SQLite the one connection's
// transactions run in turn, some on other threads than their requester's.
TEST_P(Transactions, ManyThreadsAtOnceEachGetTheirOwnOutcome) {
    server::StoreOptions pool;
    pool.poolSize = 8;
    auto db = server::Database::Open(Store(), pool);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(
        (*db)->Exec("CREATE TABLE tally(id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
                    "INSERT INTO tally VALUES(1, 0);"));
    enum Ending { Commits, Discards, Fails, Throws };
    constexpr int kThreads = 12, kEach = 20;
    std::atomic<int> wrong{0}, committed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const Ending ending = static_cast<Ending>((t + i) % 4);
                std::int64_t seen = -1;
                bool threw = false;
                engine::Status status;
                try {
                    status = (*db)->Run([&](server::Transaction& tx) {
                        tx.Prepare("UPDATE tally SET n = n + 1 WHERE id = 1").Run();
                        auto st = tx.Prepare("SELECT n FROM tally WHERE id = 1");
                        seen = st.Step() ? st.Int(0) : -1;
                        if (ending == Discards) tx.Discard();
                        if (ending == Fails) tx.Fail("refused by thread " + std::to_string(t));
                        if (ending == Throws)
                            throw std::runtime_error("thrown by " + std::to_string(t));
                    });
                } catch (const std::runtime_error& e) {
                    threw = e.what() == "thrown by " + std::to_string(t);
                }
                const bool right =
                    seen >= 1 &&
                    (ending == Throws ? threw
                     : ending == Fails
                         ? !status && status.error().find("refused by thread " +
                                                          std::to_string(t)) != std::string::npos
                         : status.ok() && !threw);
                if (!right) ++wrong;
                if (ending == Commits && status.ok()) ++committed;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(committed, kThreads * kEach / 4);
    std::int64_t n = -1;
    ASSERT_TRUE((*db)->Run([&](server::Transaction& tx) {
        auto st = tx.Prepare("SELECT n FROM tally WHERE id = 1");
        n = st.Step() ? st.Int(0) : -1;
    }));
    EXPECT_EQ(n, committed.load()) << "only committed transactions count";
}

// ---- SQLite's checkpoints -----------------------------------------------------------------

// Past 1000 frames in the WAL, the checkpoint thread copies them into the database file while
// transactions go on; the writer only does it itself at 10000.
TEST(SqliteCheckpoints, TheThreadCopiesTheWalIntoTheFileWellBeforeTheWriterWould) {
    testkit::TempDir dir("eggidle-checkpoint");
    const auto file = dir.path() / "server.db";
    auto db = server::Database::Open(file);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE((*db)->Exec("CREATE TABLE rows(id INTEGER PRIMARY KEY, b BLOB NOT NULL);"));
    // A page of its own for each row: some 1500 frames, well under 10000.
    constexpr int kRows = 700;
    for (int i = 0; i < kRows; ++i)
        ASSERT_TRUE((*db)->Run([](server::Transaction& tx) {
            tx.Prepare("INSERT INTO rows(b) VALUES(randomblob(3000))").Run();
        }));
    std::uintmax_t size = 0;
    for (int i = 0; i < 1000; ++i) {
        size = std::filesystem::file_size(file);
        if (size >= kRows * 3000u) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(size, kRows * 3000u) << "the rows are still only in the WAL";
}

// ---- a database connection that goes away -------------------------------------------------

TEST(PostgresConnection, ALostConnectionFailsRequestsUntilTheDatabaseIsBack) {
    auto& cluster = testkit::PgCluster::Shared();
    ASSERT_TRUE(cluster.ok()) << cluster.error();
    const std::string where = cluster.NewDatabase();
    const std::string name = where.substr(where.rfind("dbname=") + 7);
    {
        TestServer s(where);
        ASSERT_TRUE(s.server) << s.error;
        CashClient player(s, "udid");
        ASSERT_EQ(player.Login().code(), 0);
        const std::string cut =
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
            "datname = '" +
            name + "' AND pid <> pg_backend_pid()";
        // The database drops every connection (a restart, a failover): the next request
        // connects again and is served.
        ASSERT_TRUE(cluster.Admin(cut));
        EXPECT_EQ(player.Post("/api/v1/coin/consume", {{"type", 2}, {"amount", 100}}).code(), 0);

        // While it refuses connections, requests are answered with a server error, and the
        // server goes on running.
        ASSERT_TRUE(cluster.Admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false"));
        ASSERT_TRUE(cluster.Admin(cut));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(player.Post("/api/v1/coin/consume", {{"type", 2}, {"amount", 100}}).code(),
                      500);
        ASSERT_TRUE(cluster.Admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true"));
        Answer back = player.Post("/api/v1/coin/consume", {{"type", 2}, {"amount", 100}});
        EXPECT_EQ(back.code(), 0) << back.body;
        EXPECT_EQ(Coins(back), 300) << "the refused purchases took nothing";
    }
    cluster.DropDatabase(where);
}

}  // namespace
}  // namespace servertest
