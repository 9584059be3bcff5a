/*
 * Keeps the application's settings as one JSON document and answers typed lookups by dotted path.
 * A load replaces the document, an overlay merges a second one over it, and Set changes a single
 * path, so overlays must come after the load they adjust. The getters share one lookup and, when a
 * value is absent or of the wrong type, return the caller's fallback and log that path once.
 */
#include "engine/services/settings/Settings.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/App.h"
#include "engine/services/common/ServiceLog.h"

namespace engine {

Settings& Settings::Current() {
    return App::Current().State<Settings>();
}

namespace {

/// Hands the text of `file` to `take`; a file that cannot be read, or a text `take` refuses, is
/// logged with `refusal` ("is not usable").
Status TakeFile(const std::filesystem::path& file, const char* refusal,
                const std::function<Status(std::string_view)>& take) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ServiceLog(LogType::Error, "[Settings] cannot read " + file.string());
        return Error{"cannot read " + file.string()};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The text is a temporary that ends with this statement, so `take` must not keep the view.
    auto s = take(ss.str());
    if (!s)
        ServiceLog(LogType::Error,
                   "[Settings] " + file.string() + " " + refusal + ": " + s.error());
    return s;
}

// Recurses only where both sides hold an object; otherwise the new value replaces the old one
// whole, arrays and nulls included. Merging {"a":{"y":3}} over {"a":{"x":1,"y":2}} gives
// {"a":{"x":1,"y":3}}.
void Merge(json::Value& into, const json::Value& over) {
    for (auto it = over.begin(); it != over.end(); ++it) {
        auto at = into.find(it.key());
        if (at != into.end() && at->is_object() && it->is_object())
            Merge(*at, *it);
        else
            into[it.key()] = *it;
    }
}

}  // namespace

Status Settings::Load(const std::filesystem::path& file) {
    auto s = TakeFile(file, "is not usable", [this](std::string_view t) { return LoadText(t); });
    // A failed load leaves both the earlier path and the earlier document in place.
    if (s) file_ = file;
    return s;
}

Status Settings::LoadText(std::string_view text) {
    auto doc = json::Parse(text);
    if (!doc) return Error{doc.error()};
    if (!doc->is_object()) return Error{"the settings document must be a JSON object"};
    doc_ = std::move(*doc);
    // Paths still unset in the new document are reported afresh.
    warned_.clear();
    return {};
}

Status Settings::OverlayText(std::string_view text) {
    auto doc = json::Parse(text);
    if (!doc) return Error{doc.error()};
    if (!doc->is_object()) return Error{"a settings override must be a JSON object"};
    Merge(doc_, *doc);
    warned_.clear();
    return {};
}

// Leaves file_ naming the base document.
Status Settings::Overlay(const std::filesystem::path& file) {
    return TakeFile(file, "is not used", [this](std::string_view t) { return OverlayText(t); });
}

// An empty path gives the whole document. The pointer leads into doc_, so it must not be kept
// across a change to the document.
const json::Value* Settings::Find(std::string_view path) const {
    const json::Value* node = &doc_;
    while (!path.empty()) {
        auto dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        if (!node->is_object()) return nullptr;
        auto it = node->find(std::string(part));
        if (it == node->end()) return nullptr;
        node = &*it;
        // The last part needs its own case: npos + 1 wraps to 0, which would keep the same path
        // and loop forever.
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return node;
}

// Remembers the path alone, so a different complaint about the same path stays silent until the
// next load or overlay.
void Settings::WarnOnce(std::string_view path, const char* what) const {
    std::string p(path);
    if (std::find(warned_.begin(), warned_.end(), p) != warned_.end()) return;
    warned_.push_back(p);
    ServiceLog(LogType::Warning, "[Settings] " + p + " " + what + "; using the built-in fallback");
}

std::string Settings::GetString(std::string_view path, std::string fallback) const {
    const json::Value* v = Find(path);
    if (!v || v->is_null()) {
        WarnOnce(path, "is not set");
        return fallback;
    }
    if (!v->is_string()) {
        WarnOnce(path, "is not a text");
        return fallback;
    }
    return v->get<std::string>();
}

std::int64_t Settings::GetInt(std::string_view path, std::int64_t fallback) const {
    const json::Value* v = Find(path);
    std::int64_t out = fallback;
    if (!v || v->is_null()) {
        WarnOnce(path, "is not set");
    } else if (!json::FromJson(*v, out)) {
        WarnOnce(path, "is not an integer");
        // Restores the fallback in case the failed conversion changed `out`.
        out = fallback;
    }
    return out;
}

double Settings::GetDouble(std::string_view path, double fallback) const {
    const json::Value* v = Find(path);
    if (!v || !v->is_number()) {
        WarnOnce(path, v ? "is not a number" : "is not set");
        return fallback;
    }
    return v->get<double>();
}

bool Settings::GetBool(std::string_view path, bool fallback) const {
    const json::Value* v = Find(path);
    if (!v || !v->is_boolean()) {
        WarnOnce(path, v ? "is not a boolean" : "is not set");
        return fallback;
    }
    return v->get<bool>();
}

void Settings::Set(std::string_view path, json::Value value) {
    json::Value* node = &doc_;
    while (true) {
        auto dot = path.find('.');
        std::string part(path.substr(0, dot));
        // Whatever non-object stands in the way is discarded: setting "a.b" to 5 on {"a":1} turns
        // the 1 into {} and ends as {"a":{"b":5}}.
        if (!node->is_object()) *node = json::Value::object();
        if (dot == std::string_view::npos) {
            (*node)[part] = std::move(value);
            return;
        }
        node = &(*node)[part];
        path = path.substr(dot + 1);
    }
}

}  // namespace engine
