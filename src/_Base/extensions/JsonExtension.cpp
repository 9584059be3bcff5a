/*
 * Reads typed values out of JSON objects without failing on loose documents. Each getter first
 * asks Member, which folds "not an object", "missing" and "null" into one null pointer, then
 * converts what it finds or returns the default. Integers of both widths share ToInteger, and
 * texts share AsText. The object and array getters return pointers into the caller's document, so
 * these are valid only while that document lives unchanged.
 */
#include "_Base/extensions/JsonExtension.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace BaseFramework {

namespace {

using JObject = JsonExtension::JObject;

// False means no usable value. `out` may have been written even then, so callers must take the
// default and ignore it.
template <class T>
bool ToInteger(const JObject& v, T& out) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned: read as int64_t, one above that type's maximum
        // would turn negative and could slip through the range check.
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
            return true;
        }
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(i);
        return true;
    }
    // Only whole numbers convert: 3.0 gives 3, while 3.5 is refused rather than rounded.
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) ||
            d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(d);
        return true;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole text must be the number: "12" converts, but "12px", " 12" and "+12" do not,
        // nor does a value too large for T.
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
    return false;
}

// Strings are taken as they are, since dumping them would add quotes and escapes.
std::string AsText(const JObject& v) {
    if (v.is_string()) return v.get<std::string>();
    return engine::json::Dump(v);
}

}  // namespace

const JObject* JsonExtension::Member(const JObject& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(std::string(key));
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

int JsonExtension::GetInt(const JObject& obj, std::string_view key, int defaultValue) {
    int out = 0;
    const JObject* v = Member(obj, key);
    return v && ToInteger(*v, out) ? out : defaultValue;
}

int64_t JsonExtension::GetLong(const JObject& obj, std::string_view key, int64_t defaultValue) {
    int64_t out = 0;
    const JObject* v = Member(obj, key);
    return v && ToInteger(*v, out) ? out : defaultValue;
}

// Numbers and flags come back as their JSON text, such as "12" or "true"; objects and arrays give
// the default.
std::string JsonExtension::GetString(const JObject& obj, std::string_view key,
                                     const std::string& defaultValue) {
    const JObject* v = Member(obj, key);
    if (!v || v->is_object() || v->is_array()) return defaultValue;
    return AsText(*v);
}

std::vector<std::string> JsonExtension::GetArrayString(
    const JObject& obj, std::string_view key, const std::vector<std::string>& defaultValue) {
    const JObject* v = Member(obj, key);
    if (!v || !v->is_array()) return defaultValue;
    std::vector<std::string> out;
    // A null element becomes an empty text instead of being dropped, so positions match the source
    // array. Nested objects and arrays are written out as JSON.
    for (const auto& e : *v) out.push_back(e.is_null() ? std::string() : AsText(e));
    return out;
}

float JsonExtension::GetFloat(const JObject& obj, std::string_view key, float defaultValue) {
    const JObject* v = Member(obj, key);
    if (!v) return defaultValue;
    if (v->is_number()) return v->get<float>();
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        float f = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), f);
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) return f;
    }
    return defaultValue;
}

// Flags and the texts "true" and "false" in either case count. Numbers do not convert, so a member
// holding 1 gives the default.
bool JsonExtension::GetBool(const JObject& obj, std::string_view key, bool defaultValue) {
    const JObject* v = Member(obj, key);
    if (!v) return defaultValue;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (s == "true") return true;
        if (s == "false") return false;
    }
    return defaultValue;
}

// An empty object is still returned as a pointer; null means there is no object under the key.
const JObject* JsonExtension::GetJObject(const JObject& obj, std::string_view key) {
    const JObject* v = Member(obj, key);
    return v && v->is_object() ? v : nullptr;
}

const JObject* JsonExtension::GetJArray(const JObject& obj, std::string_view key) {
    const JObject* v = Member(obj, key);
    return v && v->is_array() ? v : nullptr;
}

}  // namespace BaseFramework
