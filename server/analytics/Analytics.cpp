// The maker's analytics endpoints: forms checked field by field and stored as they came.

#include "server/analytics/Analytics.h"

#include <httplib.h>

#include <cctype>

namespace server::analytics {

namespace {

// Registers one POST route per table entry and writes each accepted form to the database as one
// JSON row. A request passes the content type test, then the common rules, then the endpoint's
// own, and the first failing field ends it with a refusal before the database is touched. Check
// serves both rule sets and hands the value back through its last argument. The handlers share the
// endpoint table and the context by reference, so both must outlive the router. ReadReports
// returns the same rows in storage order.
enum class Kind { Text, Digits, Number };

// One validation rule; the name is both the form field looked up and the key in the stored JSON.
struct FieldRule {
    const char* name;
    Kind kind;
    /// Whether an empty value is accepted (the login's "idfa" is empty when there is none).
    bool mayBeEmpty = false;
};

struct Endpoint {
    const char* path;
    std::vector<FieldRule> fields;
};

// What every form starts with, then each endpoint's own fields in the order the game sends them.
const std::vector<Endpoint>& Endpoints() {
    // Static because the route handlers keep references to these entries; a plain local table
    // would leave them dangling once InstallAnalytics returns.
    static const std::vector<Endpoint> kEndpoints = {
        {"/api/login", {{"idfa", Kind::Text, true}, {"user_id", Kind::Digits}}},
        {"/api/device",
         {{"idfa", Kind::Text, true},
          {"user_id", Kind::Digits},
          {"udid", Kind::Text},
          {"mac", Kind::Text, true}}},
        {"/api/ad_worth",
         {{"network_id", Kind::Text, true}, {"ad_source", Kind::Text}, {"type", Kind::Digits}}},
        {"/api/purchase_worth",
         {{"purchase_id", Kind::Text},
          {"purchase_name", Kind::Text},
          {"type", Kind::Text},
          {"revenue", Kind::Number}}},
        {"/api/ab_test_tag",
         {{"test_no", Kind::Text},
          {"test_name", Kind::Text},
          {"test_group", Kind::Text},
          {"test_group_name", Kind::Text}}},
    };
    return kEndpoints;
}

const FieldRule kCommon[] = {
    {"af_id", Kind::Text}, {"bundle_id", Kind::Text}, {"timestamp", Kind::Digits}};

// Counts bytes, not characters: 512 pass, 513 are refused.
constexpr size_t kMaxValueBytes = 512;

// Tests the text and converts nothing. Nineteen is the digit count of the largest signed 64-bit
// integer; a sign, a space or a decimal point is refused.
bool Digits(const std::string& v) {
    if (v.empty() || v.size() > 19) return false;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// strtod stops at the first character it cannot use, so the end pointer must reach the end of the
// text: "12.5" and "1e3" pass, "12.5x" stops at the x and fails.
bool Number(const std::string& v) {
    if (v.empty() || v.size() > 64) return false;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    return end == v.c_str() + v.size();
}

// The reason a field is refused, or empty when it is fine.
std::string Check(const httplib::Request& req, const FieldRule& rule, std::string& value) {
    if (!req.has_param(rule.name)) return std::string("missing ") + rule.name;
    if (req.get_param_value_count(rule.name) != 1) return std::string("repeated ") + rule.name;
    value = req.get_param_value(rule.name);
    if (value.size() > kMaxValueBytes) return std::string("too long: ") + rule.name;
    // Settles empty values before the kind tests, which would both reject them even where the rule
    // permits one.
    if (value.empty()) return rule.mayBeEmpty ? "" : std::string("empty ") + rule.name;
    // Unsigned, because UTF-8 bytes from 0x80 up could be negative as plain char and would then
    // count as below 0x20.
    for (unsigned char c : value)
        if (c < 0x20) return std::string("control character in ") + rule.name;
    if (rule.kind == Kind::Digits && !Digits(value))
        return std::string("not a number: ") + rule.name;
    if (rule.kind == Kind::Number && !Number(value))
        return std::string("not a number: ") + rule.name;
    return "";
}

void Refuse(httplib::Response& res, const std::string& why) {
    WriteJson(res, engine::json::Value{{"code", 1}, {"msg", why}}, 400);
}

}  // namespace

engine::Status InstallAnalytics(Router& router, ServerContext& context) {
    for (const Endpoint& e : Endpoints()) {
        router.Post(e.path, [&context, &e](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Content-Type")
                    .rfind("application/x-www-form-urlencoded", 0) != 0)
                return Refuse(res, "not a form");
            engine::json::Value fields = engine::json::Value::object();
            std::string value;
            for (const FieldRule& rule : kCommon) {
                if (auto why = Check(req, rule, value); !why.empty()) return Refuse(res, why);
                fields[rule.name] = value;
            }
            for (const FieldRule& rule : e.fields) {
                if (auto why = Check(req, rule, value); !why.empty()) return Refuse(res, why);
                fields[rule.name] = value;
            }
            const std::string text = engine::json::Dump(fields);
            const std::int64_t now = context.NowSeconds();
            auto stored = context.db().Run([&](Transaction& tx) {
                auto st =
                    tx.Prepare("INSERT INTO analytics_reports(path, fields, at) VALUES(?, ?, ?)");
                st.Bind(1, std::string_view(e.path)).Bind(2, text).Bind(3, now);
                st.Run();
            });
            if (!stored) {
                WriteJson(res, engine::json::Value{{"code", 2}, {"msg", "not stored"}}, 500);
                return;
            }
            WriteJson(res, engine::json::Value{{"code", 0}});
        });
    }
    return {};
}

engine::Result<std::vector<StoredReport>> ReadReports(Database& db) {
    std::vector<StoredReport> out;
    auto done = db.Run([&](Transaction& tx) {
        out.clear();
        auto st = tx.Prepare("SELECT id, path, fields, at FROM analytics_reports ORDER BY id");
        while (st.Step()) out.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3)});
    });
    if (!done) return engine::Error{done.error()};
    return out;
}

}  // namespace server::analytics
