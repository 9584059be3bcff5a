// The operator's console over HTTP, without a browser: signing in and the lock, the session
// cookie, the CSRF token on every change, refusals that change nothing, and that no answer ever
// carries a secret. (tests/console/ drives the pages themselves in chromium.)

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "RawClient.h"
#include "ServerFixture.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/cash/Outbox.h"
#include "server/console/Actions.h"
#include "server/console/Store.h"
#include "support/TestKit.h"

namespace servertest {
namespace {

namespace console = server::console;

// Runs a game server with its console inside the test, talks to the console with an HTTP client
// and compares its answers with the store and the player's own balance. SetUp leaves one operator
// and two waiting applications. A test normally signs in first, because SignIn keeps the session
// id and CSRF token that Get and Post then send. Read turns a result into a Reply and also records
// it, and the last test searches that record for secrets. Tests of refusals note the balance and
// the audit count before the requests and compare them afterwards. Session and lock limits are
// reached by moving the server's clock, not by waiting.
constexpr const char* kPassword = "a long operator password";

// The start balance has to cover both applications made in SetUp; rejecting one of them gives back
// 100000 coupons.
Value Settings() {
    Value v = TestSettings();
    v["localServer"]["startCoupons"] = 250000;
    return v;
}

/// A server with its console, one operator ("ops"), and a player with two applications waiting.
class ConsoleHttp : public OnEachStore {
  protected:
    // A server that failed to start leaves s.server null. Port 1 stands in then, so that
    // construction does not dereference null and SetUp can report s.error instead.
    ConsoleHttp()
        : s(Store(), Settings(), {}, console::ConsoleOptions{}),
          player(s, "udid-console"),
          http("127.0.0.1", s.server ? s.server->consolePort() : 1) {
        http.set_read_timeout(20, 0);
    }

    // The order matters: the server must be up before db() is used, and the player must be logged
    // in before applying. The store starts empty of applications, so the two get ids 1 and 2,
    // which the tests use as literals.
    void SetUp() override {
        ASSERT_TRUE(s.server) << s.error;
        ASSERT_NE(s.server->consolePort(), 0);
        ASSERT_TRUE(console::AddOperator(db(), "ops", kPassword, s.nowSeconds()).ok());
        ASSERT_EQ(player.Login().code(), 0);
        const Value alipay{{"cash_config_id", 4}, {"name", "李四"}, {"phone", "13900139000"}};
        ASSERT_EQ(player.Post("/api/v1/cash/apply", alipay).code(), 0);
        ASSERT_EQ(player.Post("/api/v1/cash/apply", alipay).code(), 0);
    }

    // Dereferences s.server, so it may be called only after SetUp has checked that the server
    // started.
    server::Database& db() { return s.server->context().db(); }

    // One console answer, detached from the client. Status 0 means that no answer came, and doc
    // stays null when the body is not JSON. Header and error() give an empty string for something
    // absent, so a test can compare without checking first.
    struct Reply {
        int status = 0;
        std::string body;
        Value doc;
        httplib::Headers headers;
        std::string Header(const char* name) const {
            auto it = headers.find(name);
            return it == headers.end() ? "" : it->second;
        }
        std::string error() const {
            return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : "";
        }
    };

    // Every request goes through here, so that answers holds what the console sent. A request
    // without an answer returns early and records nothing.
    Reply Read(const httplib::Result& r) {
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = r->body;
        out.headers = r->headers;
        if (auto doc = engine::json::Parse(r->body)) out.doc = *doc;
        answers.push_back(out.body);
        // Set-Cookie is left out because it has to carry the session id at sign-in, and the
        // session id is one of the secrets searched for in the record.
        for (const auto& [k, v] : r->headers)
            if (k != "Set-Cookie") answers.push_back(k + ": " + v);
        return out;
    }

    // Only a 200 replaces sessionId and csrf. After a refused sign-in the earlier session
    // therefore stays the one that Get and Post send.
    Reply SignIn(const std::string& name, const std::string& password) {
        Reply r = Read(http.Post("/api/session",
                                 engine::json::Dump(Value{{"name", name}, {"password", password}}),
                                 "application/json"));
        const std::string cookie = r.Header("Set-Cookie");
        if (r.status == 200) {
            // Takes the text between the first '=' and the first ';'. In "eggidle_console=ab12;
            // Path=/" eq is 15 and end is 20, so substr(16, 4) gives "ab12".
            const auto eq = cookie.find('='), end = cookie.find(';');
            sessionId = cookie.substr(eq + 1, end - eq - 1);
            csrf = r.doc["csrf"].get<std::string>();
        }
        return r;
    }

    // Builds the headers from the latest successful sign-in at the time of the call. A copy taken
    // earlier keeps the older session.
    httplib::Headers Session(bool withCsrf = true) const {
        httplib::Headers h{{"Cookie", "eggidle_console=" + sessionId}};
        if (withCsrf) h.emplace("X-CSRF-Token", csrf);
        return h;
    }

    // Sends the cookie but no CSRF token, so these tests also show that reading does not need one.
    // With signedIn false it sends neither.
    Reply Get(const std::string& path, bool signedIn = true) {
        return Read(http.Get(path, signedIn ? Session(false) : httplib::Headers{}));
    }

    // Takes the headers from the caller, so that a test can leave out or falsify a part of the
    // session; the shorter overload sends the full current one.
    Reply Post(const std::string& path, const Value& body, httplib::Headers headers) {
        return Read(http.Post(path, headers, engine::json::Dump(body), "application/json"));
    }
    Reply Post(const std::string& path, const Value& body) { return Post(path, body, Session()); }

    // Logs the player in again for each reading, so the number comes from the game's own API and
    // not from the console under test.
    std::int64_t Coupons() { return player.Login().data()["balance"]["chips"].get<std::int64_t>(); }
    // Reads the store directly and uses only the total, so counting does not depend on the console
    // and adds nothing to answers.
    std::int64_t AuditCount() {
        std::int64_t total = 0;
        EXPECT_TRUE(console::ListAudit(db(), 0, 1, &total));
        return total;
    }
    // Asks the console, so it needs a live session: without one the answer has no "items" to walk
    // through. An id that is not listed gives "missing", which equals no real status.
    std::string StatusOf(int id) {
        const Reply list = Get("/api/applications?status=all");
        for (const auto& a : list.doc["items"])
            if (a["id"] == id) return a["status"].get<std::string>();
        return "missing";
    }

    // Members are constructed in this order, and both player and http are built from s, so s has
    // to stay first.
    TestServer s;
    CashClient player;
    httplib::Client http;
    // Both belong to the last sign-in that was answered with 200.
    std::string sessionId, csrf;
    std::vector<std::string> answers;  // every body and header the console sent
};

TEST_P(ConsoleHttp, ASessionIsAnHttpOnlyStrictCookieThatEndsWhenIdleOrSignedOut) {
    EXPECT_EQ(Get("/api/applications", false).status, 401);
    // A page sends the browser on to the sign-in form, while an API path answers 401 for the
    // script that called it.
    Reply page = Get("/applications", false);
    EXPECT_EQ(page.status, 303);
    EXPECT_EQ(page.Header("Location"), "/login");

    Reply in = SignIn("ops", kPassword);
    ASSERT_EQ(in.status, 200) << in.body;
    const std::string cookie = in.Header("Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos) << cookie;
    // 64 hexadecimal digits are 32 bytes of session id.
    EXPECT_TRUE(std::regex_match(sessionId, std::regex("[0-9a-f]{64}"))) << sessionId;
    EXPECT_EQ(in.Header("Cache-Control"), "no-store");
    EXPECT_NE(in.Header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);

    EXPECT_EQ(Get("/applications").status, 200);
    EXPECT_EQ(Get("/api/session").doc["name"], "ops");
    // A second sign-in is a session of its own.
    const std::string first = sessionId;
    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    EXPECT_NE(sessionId, first);

    // Idle for longer than the limit: over. Activity keeps a session alive.
    s.AdvanceSeconds(29 * 60);
    EXPECT_EQ(Get("/api/applications").status, 200);
    // This brings the clock to 58 minutes after the sign-in but only 29 after the last request.
    // The session lives only because the request in between restarted the idle time.
    s.AdvanceSeconds(29 * 60);
    EXPECT_EQ(Get("/api/applications").status, 200);
    // 31 minutes without a request is past the limit, although the two steps of 29 were not.
    s.AdvanceSeconds(31 * 60);
    Reply expired = Get("/api/applications");
    EXPECT_EQ(expired.status, 401);
    EXPECT_NE(expired.error().find("sign in again"), std::string::npos);

    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    EXPECT_EQ(Post("/api/session/end", Value::object()).status, 200);
    // The client still sends the old cookie here, so the 401 shows that the session ended on the
    // server and not just in the browser.
    EXPECT_EQ(Get("/api/applications").status, 401);

    // A removed operator's session ends at once.
    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    // The removal goes straight to the store, not through the console, and the session signed in
    // just before must still stop working.
    ASSERT_TRUE(console::RemoveOperator(db(), "ops").ok());
    EXPECT_EQ(Get("/api/applications").status, 401);
}

// The console has a few threads: slow and silent clients must not hold them, or an operator
// could not sign in beside them.
TEST_P(ConsoleHttp, SixtyFourSlowClientsDoNotDelayAnOperator) {
    // The first text is a request line whose headers never end. The second has complete headers
    // and promises a body of 1000 bytes that does not come. A server that waits for either on a
    // worker thread would run out of threads.
    SlowClients slow(s.server->consolePort(), "GET /applications HTTP/1.1\r\n",
                     "POST /api/session HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: 1000\r\n\r\n");
    ASSERT_TRUE(slow.connected());
    // Each of the five rounds does a sign-in and an authenticated list, and the slowest round is
    // the one judged.
    const double ms = SlowestMs(5, [&] {
        EXPECT_EQ(SignIn("ops", kPassword).status, 200);
        EXPECT_EQ(Get("/api/applications").status, 200);
    });
    std::printf("slowest sign-in and list beside 64 slow clients: %.1f ms\n", ms);
    // Generous: the point is seconds (a thread held per slow client) against milliseconds.
    EXPECT_LT(ms, 2000);
}

TEST_P(ConsoleHttp, FiveWrongPasswordsLockTheNameForAWhile) {
    ASSERT_TRUE(console::AddOperator(db(), "other", kPassword, s.nowSeconds()).ok());
    // Stops one short of the limit: with a limit of five, attempts 1 to 4 are answered 401, and
    // the fifth, made after the loop, is the one that locks.
    for (int i = 1; i < console::kWrongPasswordsBeforeLock; ++i) {
        Reply r = SignIn("ops", "wrong password " + std::to_string(i));
        EXPECT_EQ(r.status, 401) << i;
        EXPECT_EQ(r.error(), "wrong name or password");
        EXPECT_TRUE(r.Header("Set-Cookie").empty());
    }
    // The attempt that reaches the limit already gets 429 and the lock message, not one more 401.
    Reply fifth = SignIn("ops", "wrong again");
    EXPECT_EQ(fifth.status, 429);
    EXPECT_NE(fifth.error().find("locked for 15 minutes"), std::string::npos) << fifth.body;
    // The right password does not open a locked name; other names are not locked.
    EXPECT_EQ(SignIn("ops", kPassword).status, 429);
    // This comes from the same client as the wrong attempts, so the lock belongs to the name and
    // not to the address.
    EXPECT_EQ(SignIn("other", kPassword).status, 200);
    // An unknown name reads as a wrong password.
    EXPECT_EQ(SignIn("nobody", kPassword).error(), "wrong name or password");

    // One second past the lock, so the test does not depend on whether the exact end still counts
    // as locked.
    s.AdvanceSeconds(console::kLockSeconds + 1);
    EXPECT_EQ(SignIn("ops", kPassword).status, 200);
    // The count starts again after a lock and after a right password.
    for (int i = 1; i < console::kWrongPasswordsBeforeLock; ++i)
        EXPECT_EQ(SignIn("ops", "wrong").status, 401);
    EXPECT_EQ(SignIn("ops", kPassword).status, 200);
    // Counted together with the four before the right password this would be the fifth wrong one
    // and give 429. The 401 shows that the right password cleared the count.
    EXPECT_EQ(SignIn("ops", "wrong").status, 401);
}

TEST_P(ConsoleHttp, EveryChangeWithoutItsCsrfTokenIsRefusedAndChangesNothing) {
    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    // Taken after the sign-in, because a sign-in writes an audit line of its own and would make
    // the counts differ.
    const std::int64_t coupons = Coupons(), audit = AuditCount();
    const httplib::Headers cookieOnly{{"Cookie", "eggidle_console=" + sessionId}};
    const httplib::Headers wrongToken{{"Cookie", "eggidle_console=" + sessionId},
                                      {"X-CSRF-Token", std::string(64, '0')}};
    // Cookie and token are both right here, so only the foreign Origin can cause the refusal.
    httplib::Headers otherSite = Session();
    otherSite.emplace("Origin", "http://evil.example");
    struct Change {
        const char* path;
        Value body;
    };
    // With proper headers these requests are meant to be acceptable: applications 1 and 2 are
    // waiting and the grant is in range. The 403 must therefore come from the headers and not from
    // the body.
    const Change changes[] = {
        {"/api/applications/pay", {{"id", 1}}},
        {"/api/applications/reject", {{"id", 2}}},
        {"/api/player/grant",
         {{"user", player.userId}, {"kind", "coupons"}, {"amount", 10}, {"reason", "x"}}},
        {"/api/session/end", Value::object()},
    };
    // Pointers are listed because an initializer_list cannot hold references and would otherwise
    // copy the header maps. Four changes with three header sets make twelve requests.
    for (const auto& c : changes)
        for (const httplib::Headers* headers :
             std::initializer_list<const httplib::Headers*>{&cookieOnly, &wrongToken, &otherSite}) {
            Reply r = Post(c.path, c.body, *headers);
            EXPECT_EQ(r.status, 403) << c.path << " " << r.body;
        }
    EXPECT_EQ(StatusOf(1), "applied");
    EXPECT_EQ(StatusOf(2), "applied");
    EXPECT_EQ(Coupons(), coupons);
    EXPECT_EQ(AuditCount(), audit);
    EXPECT_EQ(Get("/api/session").status, 200) << "the session was not ended";
}

TEST_P(ConsoleHttp, BadInputGetsAClearRefusalAndChangesNothing) {
    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    // Application 1 is paid first so that the "paid already" cases have something to hit. The
    // balance and audit count are read after it, as the payment itself is a change.
    ASSERT_EQ(Post("/api/applications/pay", {{"id", 1}}).status, 200);
    const std::int64_t coupons = Coupons(), audit = AuditCount();
    const Value user = player.userId;
    struct Case {
        const char* path;
        Value body;
        int status;
        const char* says;
    };
    // The amounts sit just outside their limits: 1000001 coupons and 100001 diamonds. An id sent
    // as the text "1" is refused although application 1 exists, and a reason of two spaces counts
    // as none. Unknown things give 404, decided ones 409 and malformed ones 400.
    const Case cases[] = {
        {"/api/applications/pay", {{"id", 999}}, 404, "no application 999"},
        {"/api/applications/reject", {{"id", 999}}, 404, "no application 999"},
        {"/api/applications/pay", {{"id", 1}}, 409, "paid already"},
        {"/api/applications/reject", {{"id", 1}}, 409, "paid already"},
        {"/api/applications/pay", {{"id", "1"}}, 400, "by its id"},
        {"/api/applications/pay", Value::object(), 400, "by its id"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "coupons"}, {"amount", -100}, {"reason", "r"}},
         400,
         "from 1 to 1000000"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "coupons"}, {"amount", 1000001}, {"reason", "r"}},
         400,
         "from 1 to 1000000"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "diamonds"}, {"amount", 100001}, {"reason", "r"}},
         400,
         "from 1 to 100000"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "coupons"}, {"amount", 1.5}, {"reason", "r"}},
         400,
         "whole number"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "coupons"}, {"amount", 10}, {"reason", "  "}},
         400,
         "give a reason"},
        {"/api/player/grant",
         {{"user", user}, {"kind", "gold"}, {"amount", 10}, {"reason", "r"}},
         400,
         "coupons or diamonds"},
        {"/api/player/grant",
         {{"user", 424242}, {"kind", "coupons"}, {"amount", 10}, {"reason", "r"}},
         404,
         "no account 424242"},
    };
    for (const auto& c : cases) {
        Reply r = Post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.dump() << " " << r.body;
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.body;
    }
    // A balance pushed past what the game can hold is refused too.
    ASSERT_TRUE(server::cash::ops::GrantCoupons(db(), player.userId, INT32_MAX - coupons));
    Reply full = Post("/api/player/grant",
                      {{"user", user}, {"kind", "coupons"}, {"amount", 1}, {"reason", "r"}});
    EXPECT_EQ(full.status, 409) << full.body;
    // The same amount with its sign turned round restores the balance, which the comparison at the
    // end relies on.
    ASSERT_TRUE(server::cash::ops::GrantCoupons(db(), player.userId, coupons - INT32_MAX));

    // The session and token are valid, so the body's content type alone leads to the refusal.
    // Application 2 is used because it is still waiting and would show a change.
    EXPECT_EQ(Read(http.Post("/api/applications/pay", Session(), "id=2",
                             "application/x-www-form-urlencoded"))
                  .status,
              415);
    EXPECT_EQ(
        Read(http.Post("/api/applications/pay", Session(), "{not json", "application/json")).status,
        400);
    // 65536 spaces are not JSON either; 413 instead of 400 shows that the size is judged first.
    Reply big = Read(
        http.Post("/api/player/grant", Session(), std::string(64 * 1024, ' '), "application/json"));
    EXPECT_EQ(big.status, 413);
    // The right form but no day of the calendar, whereas the next request does not even have the
    // form.
    EXPECT_EQ(Get("/api/applications?day=2026-02-31").status, 400);
    EXPECT_EQ(Get("/api/applications?day=yesterday").status, 400);
    EXPECT_EQ(Get("/api/applications?status=lost").status, 400);
    // A well-formed id that nobody has is 404; text that is not a number is 400.
    EXPECT_EQ(Get("/api/player?id=424242").status, 404);
    EXPECT_EQ(Get("/api/player?id=abc").status, 400);
    EXPECT_EQ(Get("/api/players?q=").status, 400);
    EXPECT_EQ(Get("/api/nothing").status, 404);

    EXPECT_EQ(StatusOf(2), "applied");
    EXPECT_EQ(Coupons(), coupons);
    EXPECT_EQ(AuditCount(), audit);
}

TEST_P(ConsoleHttp, TheConsoleAndTheCommandLineShareOneRuleAndOneAuditLog) {
    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    const std::int64_t before = Coupons();
    // The command line rejects; the console then finds it decided, and the other way round.
    const console::Actor cli{"alice", "command line"};
    // Calls the same action function that is tested for payment below, with an actor whose address
    // is "command line". No process is started here.
    ASSERT_TRUE(console::RejectApplication(db(), cli, 2, s.nowSeconds()).result);
    EXPECT_EQ(Post("/api/applications/pay", {{"id", 2}}).status, 409);
    ASSERT_EQ(Post("/api/applications/pay", {{"id", 1}}).status, 200);
    auto again = console::PayApplication(db(), cli, 1, s.nowSeconds());
    EXPECT_FALSE(again.result);
    EXPECT_EQ(again.refusal, console::Refusal::Decided);
    // Only the rejection of application 2 gives coupons back. The payment of application 1 and the
    // two refused attempts leave the balance alone.
    EXPECT_EQ(Coupons(), before + 100000);

    Reply listed = Get("/api/applications?status=paid");
    ASSERT_EQ(listed.doc["items"].size(), 1u);
    // The name keeps its first character and the phone its first three and last four digits:
    // 13900139000 becomes 139****9000.
    EXPECT_EQ(listed.doc["items"][0]["payee"], "李* 139****9000");
    EXPECT_EQ(listed.doc["counts"], (Value{{"applied", 0}, {"paid", 1}, {"rejected", 1}}));
    // Days are taken from the server's clock through LocalDay, the local calendar day, so the test
    // does not depend on the date it runs on. Both applications were made today and none
    // yesterday.
    const std::string today = server::cash::LocalDay(s.nowSeconds());
    const std::string yesterday = server::cash::LocalDay(s.nowSeconds() - 86400);
    EXPECT_EQ(Get("/api/applications?status=all&day=" + today).doc["total"], 2);
    EXPECT_EQ(Get("/api/applications?status=all&day=" + yesterday).doc["total"], 0);
    Reply log = Get("/api/audit");
    std::vector<std::string> lines;
    for (const auto& e : log.doc["items"])
        lines.push_back(e["who"].get<std::string>() + "|" + e["address"].get<std::string>() + "|" +
                        e["action"].get<std::string>() + "|" + e["target"].get<std::string>());
    // Newest first, and exactly three lines: the two refused payments left none.
    EXPECT_EQ(lines, (std::vector<std::string>{"ops|127.0.0.1|pay|application 1",
                                               "alice|command line|reject|application 2",
                                               "ops|127.0.0.1|sign in|console"}));
}

/// eggidle-server with these arguments, its standard input fed from `input`.
Ran Shell(const std::string& input, const std::string& args) {
    // printf '%s' passes the input on unchanged, but it stands in single quotes, so it must not
    // contain one itself. Standard error is merged in because refusals are looked for in the
    // output. The status is that of the server program, the last in the pipe.
    return RunShell("printf '%s' '" + input + "' | " + EGGIDLE_SERVER_BIN + " " + args + " 2>&1");
}

TEST_P(ConsoleHttp, TheCommandLineAddsListsAndRemovesOperatorsAndPrintsTheAuditLog) {
    // The same store that the running server has open, so each command works beside it from
    // another process.
    const std::string db = " --db '" + Store().string() + "'";
    Ran added = Shell("bobs password\n", "operator add bob" + db);
    EXPECT_EQ(added.status, 0) << added.out;
    // The running console accepts an operator added by another process without a restart. From
    // here on the helpers send bob's session.
    EXPECT_EQ(SignIn("bob", "bobs password").status, 200);
    struct Case {
        const char* input;
        const char* args;
        int status;
        const char* says;
    };
    // Status 1 marks a well-formed command that could not be carried out, status 2 a bad name or
    // an unknown command.
    const Case refused[] = {
        {"bobs password\n", "operator add bob", 1, "exists already"},
        {"short\n", "operator add carol", 1, "8 to 1024"},
        {"", "operator add carol", 1, ""},
        {"x\n", "operator add 'no spaces'", 2, "letters, digits"},
        {"", "operator remove nobody", 1, "no operator nobody"},
        {"", "operator rename bob", 2, "operator add NAME"},
    };
    for (const auto& c : refused) {
        Ran r = Shell(c.input, std::string(c.args) + db);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    // On a terminal the password is asked twice, without echo; two different ones add nobody.
    if (std::system("command -v script >/dev/null") == 0) {
        const std::string bin = EGGIDLE_SERVER_BIN;
        // script(1) gives the command a terminal and types the two lines into it.
        auto onTerminal = [&](const std::string& first, const std::string& second,
                              const std::string& name) {
            // The pauses keep each line from being typed before the program asks for it; typed too
            // early, a password could be echoed by the terminal. The typescript goes to /dev/null,
            // so only the terminal output itself is captured.
            return RunShell("(sleep 2; printf '" + first + "\\n'; sleep 1; printf '" + second +
                            "\\n') | script -qec \"" + bin + " operator add " + name + db +
                            "\" /dev/null 2>&1");
        };
        Ran same = onTerminal("carols password", "carols password", "carol");
        EXPECT_NE(same.out.find("the same password again"), std::string::npos) << same.out;
        EXPECT_NE(same.out.find("operator carol added"), std::string::npos) << same.out;
        EXPECT_EQ(same.out.find("carols password"), std::string::npos) << "echoed: " << same.out;
        Ran differ = onTerminal("dans password", "dans passw0rd", "dan");
        EXPECT_NE(differ.out.find("the two passwords differ"), std::string::npos) << differ.out;
    }
    Ran list = Shell("", "operator list" + db);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("bob "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("ops "), std::string::npos) << list.out;
    // Confirms from the store's side that the differing passwords added nobody.
    EXPECT_EQ(list.out.find("dan"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("scrypt"), std::string::npos) << list.out;

    EXPECT_EQ(Shell("", "pay 1" + db).status, 0);
    Ran removed = Shell("", "operator remove bob" + db);
    EXPECT_EQ(removed.status, 0) << removed.out;
    // The last successful sign-in was bob's, so this request carries his cookie. It must fail
    // although the removal was made by another process.
    EXPECT_EQ(Get("/api/applications").status, 401) << "bob's session ended with bob";

    Ran audit = Shell("", "audit" + db);
    EXPECT_EQ(audit.status, 0);
    // The texts include the padding between columns, so a change of width breaks them: "add
    // operator" with 5 spaces and "remove operator" with 2 both fill 17 characters.
    for (const char* line :
         {"add operator     operator bob", "bob              127.0.0.1       sign in",
          "command line    pay              application 1", "remove operator  operator bob"})
        EXPECT_NE(audit.out.find(line), std::string::npos) << line << " in\n" << audit.out;
    EXPECT_EQ(audit.out.find("scrypt"), std::string::npos);
}

TEST_P(ConsoleHttp, NoAnswerCarriesATokenACodeAKeyOrAPasswordHash) {
    // Everything a player can leave in the store: a token, a WeChat binding, a texted code.
    ASSERT_EQ(player.Post("/api/v1/user/wechat/bind", WechatBindBody("union-secret-1")).code(), 0);
    const std::string phone = "8613700137000";
    ASSERT_EQ(player.Post("/api/v1/verifycode/get", {{"phone", phone}, {"type", 1}}).code(), 0);
    // Takes the message just sent from the server's outbox, as no answer to the player contains
    // the code.
    const std::string text =
        s.server->context().Shared<server::cash::Outbox>().Recent().back().text;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, std::regex("[0-9]{6}"))) << text;
    const std::string code = found.str();
    std::string codeHash, passwordHash, tokenHash;
    // Reads the stored hashes directly, so the search below uses the real values. The fixture has
    // a single player, so the first row of each table is the one wanted.
    ASSERT_TRUE(db().Run([&](server::Transaction& tx) {
        auto c = tx.Prepare("SELECT code_hash FROM verify_codes");
        if (c.Step()) codeHash = c.Text(0);
        auto p = tx.Prepare("SELECT password_hash FROM console_operators WHERE name = 'ops'");
        if (p.Step()) passwordHash = p.Text(0);
        auto t = tx.Prepare("SELECT token_hash FROM accounts");
        if (t.Step()) tokenHash = t.Text(0);
    }));

    ASSERT_EQ(SignIn("ops", kPassword).status, 200);
    const std::string id = std::to_string(player.userId);
    // Collects answers from pages, scripts and API alike. Anything below 400 will do, so a
    // redirect passes too.
    for (const char* path : {"/", "/login", "/applications", "/players", "/activity", "/audit",
                             "/static/console.js", "/static/players.js", "/api/session",
                             "/api/applications?status=all", "/api/activity?days=90", "/api/audit"})
        EXPECT_LT(Get(path).status, 400) << path;
    // The same player is found by device id, by account id and by part of the nickname, which is
    // sent as percent-encoded UTF-8.
    EXPECT_EQ(Get("/api/players?q=udid-console").doc["items"].size(), 1u);
    EXPECT_EQ(Get("/api/players?q=" + id).doc["items"].size(), 1u);
    EXPECT_EQ(Get("/api/players?q=%E7%8E%A9").doc["items"].size(), 1u) << "by nickname";
    Reply detail = Get("/api/player?id=" + id);
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(detail.doc["codes"].size(), 1u);
    EXPECT_EQ(detail.doc["codes"][0]["phone"], "861****7000");
    // Only the first six characters of the open id are shown, followed by an ellipsis.
    EXPECT_EQ(detail.doc["wechat"]["openId"], "open-u…");
    // Adds the answer to a refused sign-in to the record. It does not replace sessionId, so the id
    // searched for below is the one that was in use.
    SignIn("ops", "a wrong one");

    // An empty secret would be found in every answer, so a hash the query did not find makes the
    // test fail instead of passing unnoticed. The phone number stands without its 86 so that it
    // matches with or without the prefix.
    const std::vector<std::pair<std::string, std::string>> secrets = {
        {"the player's token", player.token},
        {"its hash", tokenHash},
        {"the texted message", text},
        {"the code's hash", codeHash},
        {"the password", kPassword},
        {"the password's hash", passwordHash},
        {"the session id", sessionId},
        {"the cash key", "0123456789abcdef"},
        {"the cash iv", "fedcba9876543210"},
        {"the cash salt", "saltsaltsalt"},
        {"the whole phone number", "13700137000"},
        {"the payee's number", "13900139000"},
        {"the open id", "open-union-secret-1"},
    };
    // Six digits can turn up by chance inside a longer number, so the code counts only without
    // digits on either side. For 123456, "1234567" does not match but "code 123456." does.
    const std::regex codeAlone("(^|[^0-9])" + code + "([^0-9]|$)");
    // Guards against a search over almost nothing, which would pass without proving anything.
    ASSERT_GT(answers.size(), 20u);
    for (const auto& answer : answers) {
        for (const auto& [what, secret] : secrets)
            EXPECT_EQ(answer.find(secret), std::string::npos) << what << " in " << answer;
        EXPECT_FALSE(std::regex_search(answer, codeAlone)) << "the code in " << answer;
    }
}

// TEST_P bodies run only once their suite is instantiated, which gives each test above a run per
// store.
EGGIDLE_ON_EACH_STORE(ConsoleHttp);

}  // namespace
}  // namespace servertest
