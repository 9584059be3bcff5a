/*
 * Answers the console's read requests from the database as JSON: withdrawal applications, player
 * search, one player's details and activity per day. Each query runs its statements inside one
 * transaction through `Read`, which turns a failed run into an error result. Applications take the
 * same JSON form in the list and in a player's details. Days are local calendar days held as
 * half-open ranges of seconds, and both the application filter and the activity table take their
 * limits from `DayBounds`.
 */
#include "server/console/Queries.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"

namespace server::console {

namespace {

namespace ops = cash::ops;
using engine::json::Value;

constexpr int kMaxPlayersFound = 50;
constexpr int kMaxApplicationsOfPlayer = 100;

// While an application is in progress `settledAt` is 0, because its `updatedAt` does not yet mean
// a decision. Any `outType` other than 1 is shown as Alipay.
Value ApplicationJson(const ops::ApplicationRow& a) {
    return Value{{"id", a.id},
                 {"user", a.userId},
                 {"rule", a.ruleId},
                 {"ruleName", a.ruleName},
                 {"channel", a.outType == 1 ? "WeChat" : "Alipay"},
                 {"coupons", a.coupons},
                 {"yuan", a.outAmount},
                 {"status", ops::StatusName(a.status)},
                 {"createdAt", a.createdAt},
                 {"settledAt", a.status == cash::kApplicationInProgress ? 0 : a.updatedAt},
                 {"payee", a.payee}};
}

// `Run` hands back only a status, so the callback's value is carried out through the captured
// `out`. It is returned only when the status is ok.
template <class F>
engine::Result<Value> Read(Database& db, F&& read) {
    Value out;
    auto status = db.Run([&](Transaction& tx) { out = read(tx); });
    if (!status.ok()) return engine::Error{status.error()};
    return out;
}

/// The LIKE pattern that matches texts containing `text` literally.
std::string ContainsPattern(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        // The backslash has to be escaped too, since `FindPlayers` names it in its ESCAPE clause:
        // `5%_a` becomes `%5\%\_a%`. An empty text gives `%%`, which matches any nickname that is
        // not NULL.
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

// Eighteen digits stay below the 64-bit limit of about 9.2 * 10^18, so `std::stoll` on an accepted
// text cannot throw.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The part of a progress snapshot the operator reads: level, coins, the stations' levels.
Value ProgressSummary(const std::string& text) {
    // No snapshot gives null, while one that does not parse or has no `userInfo` object gives
    // `unreadable`, so the page can tell the two apart. Fields that are missing or of the wrong
    // type are simply left out.
    if (text.empty()) return nullptr;
    auto doc = engine::json::Parse(text);
    if (!doc || !doc->is_object()) return Value{{"unreadable", true}};
    auto user = doc->find("userInfo");
    if (user == doc->end() || !user->is_object()) return Value{{"unreadable", true}};
    Value out = Value::object();
    for (const char* key : {"level", "coin", "diamond", "maxEggLv"})
        if (auto v = user->find(key); v != user->end() && v->is_number()) out[key] = *v;
    if (auto s = user->find("stationLv"); s != user->end() && s->is_array()) {
        Value stations = Value::array();
        for (const auto& lv : *s)
            if (lv.is_number_integer()) stations.push_back(lv);
        out["stationLv"] = std::move(stations);
    }
    return out;
}

/// The last `days` local calendar days up to `now`, oldest first.
std::vector<std::string> LastDays(std::int64_t now, int days) {
    std::vector<std::string> out;
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm today{};
    localtime_r(&t, &today);
    // The day of the month may drop to zero or below, and `mktime` carries it into the month
    // before: on 2 March of a common year, i = 3 gives day -1, which becomes 27 February. The list
    // is empty when `days` is below 1.
    for (int i = days - 1; i >= 0; --i) {
        std::tm d = today;
        d.tm_mday -= i;
        d.tm_hour = 12;  // midday: a daylight-saving change cannot move it to another day
        d.tm_isdst = -1;
        out.push_back(cash::LocalDay(static_cast<std::int64_t>(std::mktime(&d))));
    }
    return out;
}

}  // namespace

// Sets `start` to the day's local midnight and `end` to the next one, which itself belongs to the
// following day. Use the two only when the result is true, as `start` can be written before a day
// is refused.
bool DayBounds(const std::string& day, std::int64_t& start, std::int64_t& end) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    // `std::stoi` below throws on text without digits, so every position it reads is checked
    // first.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(day[i]))) return false;
    std::tm tm{};
    tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(day.substr(8, 2));
    // Years from 1970 to 3000 pass. A day too large for its month is still let through here and
    // caught after `mktime`.
    if (tm.tm_year < 70 || tm.tm_year > 1100 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 ||
        tm.tm_mday > 31)
        return false;
    tm.tm_isdst = -1;
    // Copied before `mktime` normalizes `tm`. Adding a calendar day instead of 86400 seconds keeps
    // `end` right on days of 23 or 25 hours, and 31 December plus one rolls over to 1 January.
    std::tm next = tm;
    start = static_cast<std::int64_t>(std::mktime(&tm));
    // `mktime` has rewritten an impossible date by now: 31 February of a common year has become 3
    // March, and 3 differs from 31.
    if (tm.tm_mday != std::stoi(day.substr(8, 2))) return false;  // 31 February
    next.tm_mday += 1;
    next.tm_isdst = -1;
    end = static_cast<std::int64_t>(std::mktime(&next));
    return true;
}

engine::Result<Value> ListApplications(Database& db, const ApplicationFilter& f) {
    // Without a day the range stays open from 0 to the largest integer, so the same statements
    // serve both cases.
    std::int64_t from = 0, to = INT64_MAX;
    if (!f.day.empty() && !DayBounds(f.day, from, to)) return engine::Error{"not a day: " + f.day};
    return Read(db, [&](Transaction& tx) {
        // The three keys start at zero because GROUP BY returns no row for a status without
        // applications. The counts ignore the status filter; only `total` follows it. With 4
        // waiting, 10 paid and 1 rejected, a filter on paid gives a total of 10, and no filter
        // gives 15.
        Value counts{{"applied", 0}, {"paid", 0}, {"rejected", 0}};
        auto c = tx.Prepare(
            "SELECT status, COUNT(*) FROM applications WHERE created_at >= ? AND created_at < ? "
            "GROUP BY status");
        c.Bind(1, from).Bind(2, to);
        std::int64_t total = 0;
        while (c.Step()) {
            const int status = static_cast<int>(c.Int(0));
            if (status == f.status || f.status == 0) total += c.Int(1);
            counts[ops::StatusName(status)] = c.Int(1);
        }
        // One status reads its index in order; every status sorts the waiting ones first.
        static const std::string kWaiting =
            std::string(ops::kSelectApplication) +
            " WHERE status = ? AND created_at >= ? AND created_at < ? "
            "ORDER BY created_at, id LIMIT ? OFFSET ?";
        // Decided applications come with the latest decision first. The closing `id` settles equal
        // times, so that pages cut by LIMIT and OFFSET follow one order.
        static const std::string kDecided =
            std::string(ops::kSelectApplication) +
            " WHERE status = ? AND created_at >= ? AND created_at < ? "
            "ORDER BY updated_at DESC, id LIMIT ? OFFSET ?";
        // `? = 0` uses up the status parameter, so the five bindings below fit all three
        // statements. Waiting rows sort by ascending creation time; the others sort by negated
        // update time, so 200 comes before 100 as -200 before -100.
        static const std::string kAll =
            std::string(ops::kSelectApplication) +
            " WHERE ? = 0 AND created_at >= ? AND created_at < ? "
            "ORDER BY CASE WHEN status = 1 THEN 0 ELSE 1 END, "
            "CASE WHEN status = 1 THEN created_at ELSE -updated_at END, id LIMIT ? OFFSET ?";
        const std::string& sql = f.status == 0                              ? kAll
                                 : f.status == cash::kApplicationInProgress ? kWaiting
                                                                            : kDecided;
        auto st = tx.Prepare(sql.c_str());
        st.Bind(1, f.status).Bind(2, from).Bind(3, to).Bind(4, f.limit).Bind(5, f.offset);
        Value items = Value::array();
        while (st.Step()) items.push_back(ApplicationJson(ops::ReadApplication(st)));
        return Value{{"total", total}, {"counts", counts}, {"items", std::move(items)}};
    });
}

engine::Result<Value> FindPlayers(Database& db, const std::string& query) {
    return Read(db, [&](Transaction& tx) {
        // The LEFT JOIN keeps accounts without a WeChat row. Their nickname is NULL and never
        // matches LIKE, but they can still be found by user id or device.
        auto st = tx.Prepare(
            "SELECT a.user_id, a.udid, a.coins, a.chips, a.last_login, w.nickname "
            "FROM accounts a LEFT JOIN wechat w ON w.user_id = a.user_id "
            "WHERE a.user_id = ? OR a.udid = ? OR w.nickname LIKE ? ESCAPE '\\' "
            "ORDER BY a.user_id LIMIT ?");
        // Text that is not a plain number binds -1 in place of a user id. A number is still
        // compared with the device and the nickname as well.
        st.Bind(1, AllDigits(query) ? std::stoll(query) : -1).Bind(2, query);
        st.Bind(3, ContainsPattern(query)).Bind(4, kMaxPlayersFound);
        Value items = Value::array();
        while (st.Step())
            items.push_back(Value{{"user", st.Int(0)},
                                  {"device", st.Text(1)},
                                  {"diamonds", st.Int(2)},
                                  {"coupons", st.Int(3)},
                                  {"lastLogin", st.Int(4)},
                                  {"nickname", st.Text(5)}});
        return Value{{"items", std::move(items)}};
    });
}

engine::Result<Value> PlayerDetail(Database& db, std::int64_t userId, std::int64_t now) {
    // The return type is spelled out because the callback returns `nullptr` in one place and a
    // `Value` in another, which deduction would not accept.
    return Read(db, [&](Transaction& tx) -> Value {
        auto a = tx.Prepare(
            "SELECT udid, coins, chips, created_at, last_login, bundle_version, max_egg_lv, "
            "progress, phone, smash_count FROM accounts WHERE user_id = ?");
        a.Bind(1, userId);
        // An unknown player is a successful read holding JSON null, not an error, so callers must
        // test for null.
        if (!a.Step()) return nullptr;
        Value p{{"user", userId},
                {"device", a.Text(0)},
                {"diamonds", a.Int(1)},
                {"coupons", a.Int(2)},
                {"createdAt", a.Int(3)},
                {"lastLogin", a.Int(4)},
                {"version", a.Int(5)},
                {"maxEggLv", a.Int(6)},
                {"progress", ProgressSummary(a.Text(7))},
                {"phone", a.IsNull(8) ? "" : ops::MaskPayee(2, a.Text(8), "")},
                {"smashes", a.Int(9)},
                {"wechat", nullptr}};
        auto w = tx.Prepare("SELECT nickname, open_id, bound_at FROM wechat WHERE user_id = ?");
        w.Bind(1, userId);
        if (w.Step())
            p["wechat"] = Value{{"nickname", w.Text(0)},
                                {"openId", ops::MaskPayee(1, w.Text(1), "")},
                                {"boundAt", w.Int(2)}};
        static const std::string kOfPlayer = std::string(ops::kSelectApplication) +
                                             " WHERE user_id = ? ORDER BY created_at DESC, id "
                                             "DESC LIMIT ?";
        auto apps = tx.Prepare(kOfPlayer.c_str());
        apps.Bind(1, userId).Bind(2, kMaxApplicationsOfPlayer);
        Value list = Value::array();
        while (apps.Step()) list.push_back(ApplicationJson(ops::ReadApplication(apps)));
        p["applications"] = std::move(list);
        // The codes themselves are kept only as hashes and never shown: when and where to.
        auto codes = tx.Prepare(
            "SELECT phone, sent_at FROM verify_codes WHERE user_id = ? ORDER BY sent_at");
        codes.Bind(1, userId);
        Value sent = Value::array();
        // A code whose age is exactly `kVerifyCodeLifeSeconds` is not yet marked expired; one
        // second more and it is.
        while (codes.Step())
            sent.push_back(Value{{"phone", ops::MaskPayee(2, codes.Text(0), "")},
                                 {"sentAt", codes.Int(1)},
                                 {"expired", now - codes.Int(1) > cash::kVerifyCodeLifeSeconds}});
        p["codes"] = std::move(sent);
        return p;
    });
}

// `days` must be at least 1, since the first and last entries of the day list are read without a
// check for an empty one.
engine::Result<Value> Activity(Database& db, std::int64_t now, int days) {
    const std::vector<std::string> dayList = LastDays(now, days);
    std::int64_t from = 0, to = 0, ignored = 0;
    if (!DayBounds(dayList.front(), from, ignored) || !DayBounds(dayList.back(), ignored, to))
        return engine::Error{"no calendar for the server's clock"};
    return Read(db, [&](Transaction& tx) {
        // Every day gets a row of zeros up front, so quiet days still appear and the additions
        // below find a number to add to.
        std::map<std::string, Value> rows;
        for (const auto& d : dayList)
            rows[d] = Value{{"day", d},
                            {"logins", 0},
                            {"activePlayers", 0},
                            {"newPlayers", 0},
                            {"smashDraws", 0},
                            {"couponsDrawn", 0},
                            {"couponsGranted", 0},
                            {"couponsPaid", 0},
                            {"applications", 0},
                            {"analytics", Value::object()}};
        // Days outside the list are ignored rather than added as new rows.
        auto add = [&](const std::string& day, const char* key, std::int64_t n) {
            if (auto it = rows.find(day); it != rows.end())
                it->second[key] = it->second[key].get<std::int64_t>() + n;
        };
        // The day of an instant by the days' bounds (a search, not a time-zone conversion per
        // row: the activity of a month is tens of thousands of rows).
        std::vector<std::int64_t> starts;
        for (const auto& d : dayList) {
            std::int64_t start = 0, end = 0;
            DayBounds(d, start, end);
            starts.push_back(start);
        }
        std::vector<std::map<std::string, std::int64_t>> perDay(dayList.size());
        // `upper_bound` finds the first day that starts after `at`, so the day before it holds the
        // instant. With starts 100, 200, 300 and `to` = 400, an `at` of 200 lands on index 1,
        // while 99 and 400 are dropped.
        auto addAt = [&](std::int64_t at, const char* key, std::int64_t n) {
            auto it = std::upper_bound(starts.begin(), starts.end(), at);
            if (it == starts.begin() || at >= to) return;
            perDay[static_cast<std::size_t>(it - starts.begin() - 1)][key] += n;
        };
        // Days are compared as text, which follows the calendar because YYYY-MM-DD has a fixed
        // width and puts the year first.
        auto counts = tx.Prepare(
            "SELECT kind, day, SUM(count), COUNT(*) FROM daily_counts "
            "WHERE kind IN ('login', 'smash', 'smash:coupons', 'granted:coupons') "
            "AND day >= ? AND day <= ? GROUP BY kind, day");
        counts.Bind(1, dayList.front()).Bind(2, dayList.back());
        while (counts.Step()) {
            const std::string kind = counts.Text(0), day = counts.Text(1);
            if (kind == "login") {
                add(day, "logins", counts.Int(2));
                // Column 3 counts rows where column 2 sums them: login rows of 3 and 1 give 4
                // logins and 2 active players. This holds as long as a player has one login row
                // per day.
                add(day, "activePlayers", counts.Int(3));
            } else if (kind == "smash") {
                add(day, "smashDraws", counts.Int(2));
            } else if (kind == "smash:coupons") {
                add(day, "couponsDrawn", counts.Int(2));
            } else {
                // Only `granted:coupons` can reach this branch, given the IN list above. A kind
                // added to that list needs a branch of its own, or it would be counted as granted.
                add(day, "couponsGranted", counts.Int(2));
            }
        }
        auto created =
            tx.Prepare("SELECT created_at FROM accounts WHERE created_at >= ? AND created_at < ?");
        created.Bind(1, from).Bind(2, to);
        while (created.Step()) addAt(created.Int(0), "newPlayers", 1);
        auto made = tx.Prepare(
            "SELECT created_at FROM applications WHERE created_at >= ? AND created_at < ?");
        made.Bind(1, from).Bind(2, to);
        while (made.Step()) addAt(made.Int(0), "applications", 1);
        // Payments are placed by `updated_at`, not by creation: an application made on Monday and
        // last updated as paid on Wednesday counts under `applications` on Monday and under
        // `couponsPaid` on Wednesday.
        auto paid = tx.Prepare(
            "SELECT updated_at, freeze_amount FROM applications WHERE status = ? AND "
            "updated_at >= ? AND updated_at < ?");
        paid.Bind(1, cash::kApplicationPaid).Bind(2, from).Bind(3, to);
        while (paid.Step()) addAt(paid.Int(0), "couponsPaid", paid.Int(1));
        // The `analytics:` prefix keeps report paths apart from the row's own keys in `perDay`, so
        // a path named like a counter cannot add to it.
        auto posts = tx.Prepare("SELECT path, at FROM analytics_reports WHERE at >= ? AND at < ?");
        posts.Bind(1, from).Bind(2, to);
        while (posts.Step()) addAt(posts.Int(1), ("analytics:" + posts.Text(0)).c_str(), 1);
        Value out = Value::array();
        // Going through `dayList` keeps the oldest day first. Each row is moved out at the end of
        // its turn, so `rows` must not be read after this loop.
        for (std::size_t i = 0; i < dayList.size(); ++i) {
            Value& row = rows[dayList[i]];
            for (const auto& [key, n] : perDay[i]) {
                // `rfind` with position 0 tests only the start of the key, and 10 is the length of
                // `analytics:`, so the path alone becomes the key of the nested object.
                if (key.rfind("analytics:", 0) == 0)
                    row["analytics"][key.substr(10)] = n;
                else
                    row[key] = row[key].get<std::int64_t>() + n;
            }
            out.push_back(std::move(row));
        }
        return Value{{"days", std::move(out)}};
    });
}

}  // namespace server::console
