// eggidle-server run as a process: its options, its start on a port of its own, its stop on
// SIGTERM.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ServerFixture.h"
#include "support/TestKit.h"

namespace {

// The defaults mean that no process was started. The tests check pid > 0 before going on, which
// catches a failed pipe as well as a failed fork, since both leave -1 and waitpid would take -1 to
// mean any child.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

/// Starts the binary with its standard output on a pipe (and its standard error too, with
/// `withStderr`), its environment the test's and `env` ("NAME=value" each).
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            bool withStderr = false) {
    // Built before the fork: a forked child of a threaded process must not allocate (under
    // AddressSanitizer it can wait for ever on an allocator lock another thread held).
    std::vector<char*> argv{const_cast<char*>(EGGIDLE_SERVER_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;  // the first of a name is the one read: the test's own go first
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(fds[1], 1);
        if (withStderr) dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execve(EGGIDLE_SERVER_BIN, argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    c.out = fdopen(fds[0], "r");
    return c;
}

// Reaps the child before closing the pipe, so a child that is still printing does not meet a
// closed read end. Death by a signal gives 128 plus its number: an unhandled SIGTERM (15) would
// show as 143, not as 0.
int Wait(Child& c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (c.out) fclose(c.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ServerBinaryStore : public servertest::OnEachStore {};

TEST_P(ServerBinaryStore, ServesOnTheGivenStoreAndStopsOnSigterm) {
    const std::string store = Store().string();
    // The usual umask: the store holds payees' names, accounts and phones, and is private anyway.
    const mode_t before = umask(022);
    Child c = Spawn({"--port", "0", "--db", store, "--seed", "3", "--pool", "2"});
    umask(before);
    ASSERT_GT(c.pid, 0);
    char line[256] = {};
    ASSERT_TRUE(fgets(line, sizeof line, c.out));
    const std::string first = line;
    const auto colon = first.rfind(':');
    ASSERT_NE(first.find("listening on http://127.0.0.1:"), std::string::npos) << first;
    const int port = std::stoi(first.substr(colon + 1));
    httplib::Client http("127.0.0.1", port);
    auto r = http.Get("/s3/config.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("127.0.0.1:" + std::to_string(port)), std::string::npos);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(Wait(c), 0);
    if (!postgres()) {
        EXPECT_TRUE(std::filesystem::exists(store));
        EXPECT_EQ(std::filesystem::status(store).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Its schema is in place: `migrate` finds nothing to do.
    Child migrate = Spawn({"migrate", "--db", store});
    ASSERT_TRUE(fgets(line, sizeof line, migrate.out));
    EXPECT_NE(std::string(line).find("at schema version"), std::string::npos) << line;
    EXPECT_EQ(Wait(migrate), 0);
}

EGGIDLE_ON_EACH_STORE(ServerBinaryStore);

TEST(ServerBinary, RefusesBadOptionsAndBadFaultPlans) {
    testkit::TempDir dir("eggidle-server-bin");
    const auto plan = dir.path() / "faults.json";
    std::ofstream(plan) << R"({"rules": [{"fault": "explode"}]})";
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"},
        {"--port"},
        {"--frobnicate"},
        {"--faults", plan.string(), "--port", "0"},
        {"--faults", (dir.path() / "missing.json").string(), "--port", "0"},
        {"--settings", (dir.path() / "missing.json").string(), "--port", "0"},
    };
    for (const auto& args : bad) {
        Child c = Spawn(args);
        ASSERT_GT(c.pid, 0);
        EXPECT_NE(Wait(c), 0) << args[0];
    }
}

TEST(ServerBinary, ReportsNeverCreateOrReplaceAStore) {
    testkit::TempDir dir("eggidle-server-bin");
    const auto damaged = dir.path() / "damaged.db";
    const std::string junk(4096, 'x');
    testkit::WriteFile(damaged, junk);
    Child c = Spawn({"--reports", "--db", damaged.string()});
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(Wait(c), 1) << "a file that is not a store is refused, not reported as empty";
    EXPECT_EQ(testkit::ReadFile(damaged), junk) << "and left as it was, where it was";
    // One entry in the directory means that no side file and no renamed copy of the damaged store
    // was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    Child missing = Spawn({"--reports", "--db", (dir.path() / "none.db").string()});
    ASSERT_GT(missing.pid, 0);
    EXPECT_EQ(Wait(missing), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.db"));
}

// PostgreSQL's client library is loaded only for a PostgreSQL store: a machine without it
// still runs the SQLite store, and is told what is missing when it asks for PostgreSQL.
TEST(ServerBinary, APostgresStoreWithoutItsClientLibraryIsRefusedWithTheReason) {
    testkit::TempDir dir("eggidle-server-bin");
    testkit::WriteFile(dir.path() / "libpq.so.5", "");  // not a library: cannot be loaded
    const std::string path = "LD_LIBRARY_PATH=" + dir.str();
    Child pg = Spawn({"--port", "0", "--db", "postgresql://nobody@127.0.0.1:1/none"}, {path},
                     /*withStderr=*/true);
    ASSERT_GT(pg.pid, 0);
    std::string said;
    char line[512];
    while (fgets(line, sizeof line, pg.out)) said += line;
    EXPECT_EQ(Wait(pg), 1);
    EXPECT_NE(said.find("cannot load libpq.so.5"), std::string::npos) << said;

    const std::string store = (dir.path() / "store.db").string();
    Child sqlite = Spawn({"--port", "0", "--db", store}, {path});
    ASSERT_GT(sqlite.pid, 0);
    ASSERT_TRUE(fgets(line, sizeof line, sqlite.out));
    EXPECT_NE(std::string(line).find("listening on http://127.0.0.1:"), std::string::npos) << line;
    kill(sqlite.pid, SIGTERM);
    EXPECT_EQ(Wait(sqlite), 0);
}

}  // namespace
