/*
 * Turns a JSON fault plan into an ordered rule list and tells, for a request path, which fault
 * applies. FromFile reads the text and hands it to FromText, which parses it and hands the
 * document to FromJson; an error travels back up that chain with more context put in front. Decide
 * then walks the rules under the mutex, because it spends hit counts and advances the random
 * generator, both shared by the calling threads. Copying a plan locks the source and takes that
 * state as it stands.
 */
#include "server/core/Faults.h"

#include <fstream>
#include <sstream>

namespace server {

namespace {

std::optional<FaultKind> KindFromName(std::string_view name) {
    static constexpr std::pair<const char*, FaultKind> kNames[] = {
        {"none", FaultKind::None},
        {"drop", FaultKind::Drop},
        {"http500", FaultKind::Http500},
        {"empty", FaultKind::Empty},
        {"garbled", FaultKind::Garbled},
        {"code", FaultKind::Code},
        {"lose-answer", FaultKind::LoseAnswer},
    };
    for (const auto& [n, k] : kNames)
        if (name == n) return k;
    return std::nullopt;
}

}  // namespace

bool FaultRule::Matches(std::string_view requestPath) const {
    if (path == "*") return true;
    if (!path.empty() && path.back() == '*')
        return requestPath.substr(0, path.size() - 1) ==
               std::string_view(path).substr(0, path.size() - 1);
    return requestPath == path;
}

// A mutex cannot be copied, so the new plan starts with its own, and only the source needs
// locking. Because this copy is declared, the class has no implicit move: returning a plan by
// value comes through here.
FaultPlan::FaultPlan(const FaultPlan& other) {
    std::lock_guard lock(other.mutex_);
    rules_ = other.rules_;
    rng_ = other.rng_;
}

FaultPlan& FaultPlan::operator=(const FaultPlan& other) {
    // Without this test, self-assignment would lock the same mutex twice.
    if (this == &other) return *this;
    // Both mutexes are taken together, so two threads assigning a = b and b = a at once cannot
    // deadlock.
    std::scoped_lock lock(mutex_, other.mutex_);
    rules_ = other.rules_;
    rng_ = other.rng_;
    return *this;
}

const char* FaultPlan::KindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::None:
            return "none";
        case FaultKind::Drop:
            return "drop";
        case FaultKind::Http500:
            return "http500";
        case FaultKind::Empty:
            return "empty";
        case FaultKind::Garbled:
            return "garbled";
        case FaultKind::Code:
            return "code";
        case FaultKind::LoseAnswer:
            return "lose-answer";
    }
    return "none";
}

engine::Result<FaultPlan> FaultPlan::FromJson(const engine::json::Value& doc) {
    if (!doc.is_object()) return engine::Error{"a fault plan is a JSON object"};
    FaultPlan plan;
    if (auto it = doc.find("seed"); it != doc.end()) {
        // A value may be held as a signed integer, so a non-negative signed one passes too; 7.5
        // and -1 do not.
        const bool whole =
            it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
        if (!whole) return engine::Error{"fault plan: seed must be a whole number"};
        plan.rng_.seed(it->get<std::uint64_t>());
    }
    auto rules = doc.find("rules");
    if (rules == doc.end()) return plan;
    if (!rules->is_array()) return engine::Error{"fault plan: rules must be a list"};
    for (std::size_t i = 0; i < rules->size(); ++i) {
        const auto& r = (*rules)[i];
        const std::string where = "fault plan: rules[" + std::to_string(i) + "]";
        if (!r.is_object()) return engine::Error{where + " is not an object"};
        FaultRule rule;
        if (auto p = r.find("path"); p != r.end()) {
            if (!p->is_string() || p->get<std::string>().empty())
                return engine::Error{where + ".path must be a non-empty text"};
            rule.path = p->get<std::string>();
        }
        if (auto f = r.find("fault"); f != r.end()) {
            auto kind = f->is_string() ? KindFromName(f->get<std::string>()) : std::nullopt;
            if (!kind) return engine::Error{where + ".fault is not a known fault"};
            rule.kind = *kind;
        }
        // An absent field keeps the rule's default and counts as success. The range is tested in
        // long long before narrowing, so times 3000000000 is refused and not wrapped.
        auto readInt = [&](const char* name, int& out, long long lo, long long hi) -> bool {
            auto v = r.find(name);
            if (v == r.end()) return true;
            if (!v->is_number_integer()) return false;
            const long long n = v->get<long long>();
            if (n < lo || n > hi) return false;
            out = static_cast<int>(n);
            return true;
        };
        if (!readInt("delayMs", rule.delayMs, 0, kMaxFaultDelayMs))
            return engine::Error{where + ".delayMs must be 0.." + std::to_string(kMaxFaultDelayMs)};
        if (!readInt("code", rule.code, INT32_MIN, INT32_MAX))
            return engine::Error{where + ".code must be a 32-bit integer"};
        if (!readInt("times", rule.times, -1, INT32_MAX))
            return engine::Error{where + ".times must be -1 or more"};
        if (auto p = r.find("probability"); p != r.end()) {
            if (!p->is_number() || p->get<double>() < 0 || p->get<double>() > 1)
                return engine::Error{where + ".probability must be between 0 and 1"};
            rule.probability = p->get<double>();
        }
        // Tested by presence, since an explicit code of 0 looks the same as the default.
        if (rule.kind == FaultKind::Code && r.find("code") == r.end())
            return engine::Error{where + ": a \"code\" fault needs its code"};
        plan.rules_.push_back(std::move(rule));
    }
    return plan;
}

engine::Result<FaultPlan> FaultPlan::FromText(std::string_view text) {
    auto doc = engine::json::Parse(text);
    if (!doc) return engine::Error{"fault plan: " + doc.error()};
    return FromJson(*doc);
}

engine::Result<FaultPlan> FaultPlan::FromFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::Error{"cannot read the fault plan " + file};
    std::stringstream ss;
    ss << in.rdbuf();
    auto plan = FromText(ss.str());
    if (!plan) return engine::Error{file + ": " + plan.error()};
    return plan;
}

Fault FaultPlan::Decide(std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto& rule : rules_) {
        // A rule whose count has run down to 0 is spent, and later rules get the path.
        if (rule.times == 0 || !rule.Matches(path)) continue;
        // The draw lies in [0, 1): at probability 0.1, a draw of 0.05 hits and 0.1 does not. A
        // rule at 1 takes no number from the generator. A lost draw costs no hit and moves on to
        // the next rule.
        if (rule.probability < 1 &&
            std::uniform_real_distribution<double>(0, 1)(rng_) >= rule.probability)
            continue;
        if (rule.times > 0) --rule.times;
        return Fault{rule.kind, rule.delayMs, rule.code};
    }
    return {};
}

}  // namespace server
