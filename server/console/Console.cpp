#include "server/console/Console.h"

#include <algorithm>
#include <optional>

#include "engine/services/common/ServiceLog.h"
#include "engine/services/crypto/Crypto.h"
#include "server/cash/CashApi.h"
#include "server/console/Actions.h"
#include "server/console/Assets.h"
#include "server/console/Queries.h"
#include "server/console/Store.h"
#include "server/core/HttpServer.h"
#include "server/core/Router.h"

namespace server::console {

namespace {

using engine::json::Value;

constexpr const char* kCookie = "eggidle_console";
constexpr const char* kCsrfHeader = "X-CSRF-Token";
constexpr int kConsoleThreads = 4;
constexpr int kPageSize = 50;
/// A grant adds at most this much at once: enough for any goodwill gesture, and a typo of a few
/// extra digits is refused rather than paid out.
constexpr std::int64_t kMaxCouponGrant = 1000000;  // 100 yuan
constexpr std::int64_t kMaxDiamondGrant = 100000;
constexpr std::size_t kMaxReasonBytes = 200;
constexpr std::size_t kMaxQueryBytes = 128;

struct PageName {
    const char* name;
    const char* title;
};
/// The pages behind the sign-in; each is page.html around its NAME.part.html.
const PageName kPages[] = {{"applications", "Applications"},
                           {"players", "Players"},
                           {"activity", "Activity"},
                           {"audit", "Audit log"}};
const PageName kSignInPage{"login", "Sign in"};

void Answer(httplib::Response& res, const Value& doc, int status = 200) {
    res.status = status;
    res.set_content(engine::json::Dump(doc), "application/json; charset=utf-8");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
    Answer(res, Value{{"error", why}}, status);
}

std::string ContentType(std::string_view name) {
    auto ends = [&](std::string_view ext) {
        return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

const Asset* FindAsset(std::string_view name) {
    for (const Asset& a : WebAssets())
        if (a.name == name) return &a;
    return nullptr;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

/// One page: the shell every page shares, its title, its script and its own part (inside the
/// main column with the notice line, except for the sign-in page, which has its own box).
std::string ComposePage(const PageName& page, bool inMain) {
    const Asset* shell = FindAsset("page.html");
    const Asset* part = FindAsset(std::string(page.name) + ".part.html");
    if (!shell || !part) return {};
    std::string html(shell->body);
    const std::string body(part->body);
    ReplaceAll(html, "@MAIN@",
               inMain ? "<main>\n<div id=\"notice\"></div>\n" + body + "</main>" : body);
    ReplaceAll(html, "@TITLE@", page.title);
    ReplaceAll(html, "@PAGE@", page.name);
    return html;
}

/// The value of one cookie of the request; empty when it was not sent.
std::string CookieValue(const httplib::Request& req, std::string_view name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string_view pair(header.data() + pos, end - pos);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

/// A JSON object body, or nothing (the answer then says why).
std::optional<Value> JsonBody(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        Refuse(res, 415, "send JSON (Content-Type: application/json)");
        return std::nullopt;
    }
    auto doc = engine::json::Parse(req.body);
    if (!doc || !doc->is_object()) {
        Refuse(res, 400, "the request is not a JSON object");
        return std::nullopt;
    }
    return *doc;
}

std::optional<std::int64_t> IntMember(const Value& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::string TextMember(const Value& body, const char* name) {
    auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// A whole number from the query string within [lo, hi]; the fallback when absent or not one.
std::int64_t QueryInt(const httplib::Request& req, const char* name, std::int64_t fallback,
                      std::int64_t lo, std::int64_t hi) {
    if (!req.has_param(name)) return fallback;
    const std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), ::isdigit)) return fallback;
    return std::clamp<std::int64_t>(std::stoll(v), lo, hi);
}

/// Whether a POST comes from the console's own pages: a browser sends Origin with every
/// cross-site POST, and it must then name the host the request was sent to.
bool SameOrigin(const httplib::Request& req) {
    if (!req.has_header("Origin")) return true;
    return req.get_header_value("Origin") == "http://" + req.get_header_value("Host");
}

}  // namespace

/// The console's endpoints, with access to its sessions.
struct Routes {
    Console& c;

    std::int64_t Now() const { return c.context_.NowSeconds(); }

    /// The session of a request, or nothing with the refusal answered: 401 without a live
    /// session, 403 for a change without the session's CSRF token or from another origin.
    std::optional<Console::Session> Authenticate(const httplib::Request& req,
                                                 httplib::Response& res, bool changes) {
        const std::string id = CookieValue(req, kCookie);
        std::optional<Console::Session> session;
        if (!id.empty() && id.size() <= 128) {
            const std::string key = cash::TokenHash(id);
            std::lock_guard lock(c.sessionsMutex_);
            auto it = c.sessions_.find(key);
            if (it != c.sessions_.end() && Now() - it->second.lastSeen > c.idleSeconds_) {
                c.sessions_.erase(it);
                it = c.sessions_.end();
            }
            if (it != c.sessions_.end()) {
                if (changes &&
                    (!SameOrigin(req) || !engine::crypto::SameSecret(
                                             req.get_header_value(kCsrfHeader), it->second.csrf))) {
                    Refuse(res, 403, "refused: the request did not come from the console's page");
                    return std::nullopt;
                }
                it->second.lastSeen = Now();
                session = it->second;
            }
        }
        if (session) {
            // A removed operator's sessions end with them.
            bool exists = false;
            auto s = c.context_.db().Run(
                [&](Transaction& tx) { exists = OperatorExists(tx, session->operatorName); });
            if (s.ok() && exists) return session;
            EndSession(id);
        }
        Refuse(res, 401, "your session has ended; sign in again");
        return std::nullopt;
    }

    void EndSession(const std::string& id) {
        std::lock_guard lock(c.sessionsMutex_);
        c.sessions_.erase(cash::TokenHash(id));
    }

    bool SignedIn(const httplib::Request& req) {
        httplib::Response ignored;
        return Authenticate(req, ignored, false).has_value();
    }

    Actor ActorOf(const Console::Session& s, const httplib::Request& req) const {
        return {s.operatorName, req.remote_addr};
    }

    void Audit(const Actor& by, const std::string& action, const std::string& target,
               const std::string& detail) {
        auto s = c.context_.db().Run([&](Transaction& tx) {
            AppendAudit(tx, {0, Now(), by.name, by.address, action, target, detail});
        });
        if (!s.ok())
            engine::ServiceLog(engine::LogType::Error, "[Console] audit not written: " + s.error());
    }

    // ---- sign-in ------------------------------------------------------------------------

    void SignIn(const httplib::Request& req, httplib::Response& res) {
        if (!SameOrigin(req)) return Refuse(res, 403, "refused: not from the console's page");
        auto body = JsonBody(req, res);
        if (!body) return;
        const std::string name = TextMember(*body, "name");
        const std::string password = TextMember(*body, "password");
        const Actor by{IsOperatorName(name) ? name : "(unknown name)", req.remote_addr};
        if (!IsOperatorName(name) || password.empty() || password.size() > 1024) {
            Audit(by, "sign-in refused", "console", "wrong name or password");
            return Refuse(res, 401, "wrong name or password");
        }
        const SignInResult result = CheckSignIn(c.context_.db(), name, password, Now());
        if (result.outcome == SignIn::Locked) {
            const std::int64_t minutes = (result.lockedUntil - Now() + 59) / 60;
            Audit(by, "sign-in refused", "console", "name locked");
            return Refuse(res, 429,
                          "too many wrong passwords: " + name + " is locked for " +
                              std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes"));
        }
        if (result.outcome != SignIn::Ok) {
            Audit(by, "sign-in refused", "console", "wrong name or password");
            return Refuse(res, 401, "wrong name or password");
        }
        const std::string id = ServerContext::SecureHex(32);
        Console::Session session{name, ServerContext::SecureHex(32), Now()};
        {
            std::lock_guard lock(c.sessionsMutex_);
            if (c.sessions_.size() >= Console::kMaxSessions) {
                auto oldest = std::min_element(c.sessions_.begin(), c.sessions_.end(),
                                               [](const auto& a, const auto& b) {
                                                   return a.second.lastSeen < b.second.lastSeen;
                                               });
                c.sessions_.erase(oldest);
            }
            c.sessions_[cash::TokenHash(id)] = session;
        }
        Audit(by, "sign in", "console", "");
        res.set_header("Set-Cookie",
                       std::string(kCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Strict");
        Answer(res, SessionJson(session));
    }

    Value SessionJson(const Console::Session& s) const {
        return Value{
            {"name", s.operatorName}, {"csrf", s.csrf}, {"idleMinutes", c.idleSeconds_ / 60}};
    }

    void SignOut(const httplib::Request& req, httplib::Response& res) {
        auto s = Authenticate(req, res, true);
        if (!s) return;
        EndSession(CookieValue(req, kCookie));
        Audit(ActorOf(*s, req), "sign out", "console", "");
        res.set_header("Set-Cookie",
                       std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        Answer(res, Value{{"signedOut", true}});
    }

    // ---- applications -------------------------------------------------------------------

    void Applications(const httplib::Request& req, httplib::Response& res) {
        if (!Authenticate(req, res, false)) return;
        ApplicationFilter f;
        const std::string status = req.get_param_value("status");
        if (status == "applied")
            f.status = cash::kApplicationInProgress;
        else if (status == "paid")
            f.status = cash::kApplicationPaid;
        else if (status == "rejected")
            f.status = cash::kApplicationRejected;
        else if (!status.empty() && status != "all")
            return Refuse(res, 400, "no such status: choose applied, paid, rejected or all");
        f.day = req.get_param_value("day");
        std::int64_t from = 0, to = 0;
        if (!f.day.empty() && !DayBounds(f.day, from, to))
            return Refuse(res, 400, "not a day (YYYY-MM-DD): " + f.day.substr(0, 16));
        f.limit = kPageSize;
        f.offset = QueryInt(req, "page", 0, 0, 1000000) * kPageSize;
        auto list = ListApplications(c.context_.db(), f);
        if (!list) return Failed(res, list.error());
        (*list)["pageSize"] = kPageSize;
        Answer(res, *list);
    }

    void Decide(const httplib::Request& req, httplib::Response& res, bool pay) {
        auto s = Authenticate(req, res, true);
        if (!s) return;
        auto body = JsonBody(req, res);
        if (!body) return;
        const auto id = IntMember(*body, "id");
        if (!id || *id <= 0) return Refuse(res, 400, "name the application by its id");
        auto outcome = pay ? PayApplication(c.context_.db(), ActorOf(*s, req), *id, Now())
                           : RejectApplication(c.context_.db(), ActorOf(*s, req), *id, Now());
        if (!outcome.result) return RefuseOutcome(res, outcome.refusal, outcome.result.error());
        const auto& row = *outcome.result;
        Answer(res, Value{{"id", row.id},
                          {"status", cash::ops::StatusName(row.status)},
                          {"message", pay ? "application " + std::to_string(row.id) +
                                                " paid: " + row.outAmount + " yuan to " + row.payee
                                          : "application " + std::to_string(row.id) +
                                                " rejected: " + std::to_string(row.coupons) +
                                                " coupons back to player " +
                                                std::to_string(row.userId)}});
    }

    void RefuseOutcome(httplib::Response& res, Refusal refusal, const std::string& why) {
        switch (refusal) {
            case Refusal::Unknown:
                return Refuse(res, 404, why);
            case Refusal::Decided:
            case Refusal::OutOfRange:
                return Refuse(res, 409, why);
            default:
                return Failed(res, why);
        }
    }

    void Failed(httplib::Response& res, const std::string& why) {
        engine::ServiceLog(engine::LogType::Error, "[Console] " + why);
        Refuse(res, 500, "the store failed; nothing changed (see the server's log)");
    }

    // ---- players ------------------------------------------------------------------------

    void Players(const httplib::Request& req, httplib::Response& res) {
        if (!Authenticate(req, res, false)) return;
        std::string q = req.get_param_value("q");
        q.erase(0, q.find_first_not_of(' '));
        q.erase(q.find_last_not_of(' ') + 1);
        if (q.empty()) return Refuse(res, 400, "type a user id, a device id or a nickname");
        if (q.size() > kMaxQueryBytes) return Refuse(res, 400, "that search is too long");
        auto found = FindPlayers(c.context_.db(), q);
        if (!found) return Failed(res, found.error());
        Answer(res, *found);
    }

    void Player(const httplib::Request& req, httplib::Response& res) {
        if (!Authenticate(req, res, false)) return;
        const std::int64_t id = QueryInt(req, "id", 0, 0, INT64_MAX);
        if (id <= 0) return Refuse(res, 400, "name the player by user id");
        auto p = PlayerDetail(c.context_.db(), id, Now());
        if (!p) return Failed(res, p.error());
        if (p->is_null()) return Refuse(res, 404, "no player " + std::to_string(id));
        Answer(res, *p);
    }

    void Grant(const httplib::Request& req, httplib::Response& res) {
        auto s = Authenticate(req, res, true);
        if (!s) return;
        auto body = JsonBody(req, res);
        if (!body) return;
        const auto user = IntMember(*body, "user");
        const auto amount = IntMember(*body, "amount");
        const std::string kind = TextMember(*body, "kind");
        std::string reason = TextMember(*body, "reason");
        reason.erase(0, reason.find_first_not_of(' '));
        reason.erase(reason.find_last_not_of(' ') + 1);
        if (!user || *user <= 0) return Refuse(res, 400, "name the player by user id");
        if (kind != "coupons" && kind != "diamonds")
            return Refuse(res, 400, "grant coupons or diamonds");
        const std::int64_t most = kind == "coupons" ? kMaxCouponGrant : kMaxDiamondGrant;
        if (!amount || *amount < 1 || *amount > most)
            return Refuse(res, 400,
                          "the amount must be a whole number from 1 to " + std::to_string(most));
        if (reason.empty()) return Refuse(res, 400, "give a reason (it goes into the audit log)");
        if (reason.size() > kMaxReasonBytes)
            return Refuse(res, 400, "the reason is too long (at most 200 bytes)");
        auto outcome = GrantToPlayer(c.context_.db(), ActorOf(*s, req), *user,
                                     kind == "coupons" ? Grantable::Coupons : Grantable::Diamonds,
                                     *amount, reason, Now());
        if (!outcome.result) return RefuseOutcome(res, outcome.refusal, outcome.result.error());
        Answer(res, Value{{"user", *user},
                          {"coupons", outcome.result->chips},
                          {"diamonds", outcome.result->coins},
                          {"message", std::to_string(*amount) + " " + kind + " granted to player " +
                                          std::to_string(*user)}});
    }

    // ---- activity and audit ---------------------------------------------------------------

    void ActivityPage(const httplib::Request& req, httplib::Response& res) {
        if (!Authenticate(req, res, false)) return;
        const int days = static_cast<int>(QueryInt(req, "days", 14, 1, 90));
        auto a = Activity(c.context_.db(), Now(), days);
        if (!a) return Failed(res, a.error());
        Answer(res, *a);
    }

    void AuditLog(const httplib::Request& req, httplib::Response& res) {
        if (!Authenticate(req, res, false)) return;
        std::int64_t total = 0;
        auto rows = ListAudit(c.context_.db(), QueryInt(req, "page", 0, 0, 1000000) * kPageSize,
                              kPageSize, &total);
        if (!rows) return Failed(res, rows.error());
        Value items = Value::array();
        for (const auto& e : *rows)
            items.push_back(Value{{"id", e.id},
                                  {"at", e.at},
                                  {"who", e.who},
                                  {"address", e.address},
                                  {"action", e.action},
                                  {"target", e.target},
                                  {"detail", e.detail}});
        Answer(res, Value{{"total", total}, {"pageSize", kPageSize}, {"items", std::move(items)}});
    }

    // ---- pages and files --------------------------------------------------------------------

    void ServeAsset(httplib::Response& res, std::string_view name) {
        const Asset* a = FindAsset(name);
        if (!a) return Refuse(res, 404, "no such page");
        res.status = 200;
        res.set_content(std::string(a->body), ContentType(name));
    }

    void Page(const httplib::Request& req, httplib::Response& res, const std::string& html) {
        if (!SignedIn(req)) {
            res.status = 303;
            res.set_header("Location", "/login");
            return;
        }
        ServeHtml(res, html);
    }

    static void ServeHtml(httplib::Response& res, const std::string& html) {
        if (html.empty()) return Refuse(res, 404, "no such page");
        res.status = 200;
        res.set_content(html, "text/html; charset=utf-8");
    }
};

Console::Console(ServerContext& context) : context_(context) {}

Console::~Console() {
    Stop();
}

void Console::Stop() {
    if (http_) http_->Stop();
}

engine::Result<std::unique_ptr<Console>> Console::Start(ServerContext& context,
                                                        const ConsoleOptions& options) {
    std::unique_ptr<Console> console(new Console(context));
    console->idleSeconds_ =
        std::clamp<std::int64_t>(context.Int("localServer.consoleIdleMinutes", 30), 1, 24 * 60) *
        60;
    // The deadlines and connection caps of the game's listener: a slow or silent client costs a
    // descriptor, never one of the console's few threads.
    HttpLimits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    console->http_ = std::make_unique<HttpServer>(kConsoleThreads, limits);
    console->Install();
    auto port = console->http_->Bind(options.bind, options.port);
    if (!port) return engine::Error{port.error()};
    console->port_ = *port;
    console->http_->Start();
    return console;
}

void Console::Install() {
    HttpServer& http = *http_;
    auto routes = std::make_shared<Routes>(Routes{*this});
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    auto get = [&](const std::string& path, auto fn) {
        http.Get(path, [routes, fn](Req req, Res res) { fn(*routes, req, res); });
    };
    auto post = [&](const std::string& path, auto fn) {
        http.Post(path, [routes, fn](Req req, Res res) { fn(*routes, req, res); });
    };
    get("/", [](Routes&, Req, Res res) {
        res.status = 303;
        res.set_header("Location", "/applications");
    });
    get("/login", [html = ComposePage(kSignInPage, false)](Routes& r, Req req, Res res) {
        if (r.SignedIn(req)) {
            res.status = 303;
            res.set_header("Location", "/applications");
            return;
        }
        Routes::ServeHtml(res, html);
    });
    for (const PageName& page : kPages)
        get(std::string("/") + page.name,
            [html = ComposePage(page, true)](Routes& r, Req req, Res res) {
                r.Page(req, res, html);
            });
    for (const Asset& a : WebAssets()) {
        const std::string name(a.name);
        if (name.size() > 5 && name.substr(name.size() - 5) == ".html") continue;
        get("/static/" + name, [name](Routes& r, Req, Res res) { r.ServeAsset(res, name); });
    }
    get("/api/session", [](Routes& r, Req req, Res res) {
        if (auto s = r.Authenticate(req, res, false)) Answer(res, r.SessionJson(*s));
    });
    post("/api/session", [](Routes& r, Req req, Res res) { r.SignIn(req, res); });
    post("/api/session/end", [](Routes& r, Req req, Res res) { r.SignOut(req, res); });
    get("/api/applications", [](Routes& r, Req req, Res res) { r.Applications(req, res); });
    post("/api/applications/pay", [](Routes& r, Req req, Res res) { r.Decide(req, res, true); });
    post("/api/applications/reject",
         [](Routes& r, Req req, Res res) { r.Decide(req, res, false); });
    get("/api/players", [](Routes& r, Req req, Res res) { r.Players(req, res); });
    get("/api/player", [](Routes& r, Req req, Res res) { r.Player(req, res); });
    post("/api/player/grant", [](Routes& r, Req req, Res res) { r.Grant(req, res); });
    get("/api/activity", [](Routes& r, Req req, Res res) { r.ActivityPage(req, res); });
    get("/api/audit", [](Routes& r, Req req, Res res) { r.AuditLog(req, res); });

    http.SetErrorBody([](Req req, Res res) {
        if (res.status == 413) return Refuse(res, 413, "the request is too large");
        if (res.status == 404) {
            if (req.path.rfind("/api/", 0) == 0) return Refuse(res, 404, "no such request");
            res.set_content("no such page", "text/plain; charset=utf-8");
            return;
        }
        Refuse(res, res.status, res.status >= 500 ? "server error" : "refused");
    });
    // Nothing the console answers may be cached, framed or run as another kind of file, and
    // its pages run only their own scripts.
    http.SetDecorator([&context = context_](Res res) {
        res.set_header("Date", HttpDate(context.NowMs()));
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data:; style-src 'self'; "
                       "script-src 'self'; connect-src 'self'; frame-ancestors 'none'; "
                       "base-uri 'none'; form-action 'self'");
    });
}

}  // namespace server::console
