#pragma once

// JSON records.
//
// A record lists its members once, in the order they are written, under the names the stored
// texts and the servers use:
//
//     struct UserInfo {
//         double coin = 0;
//         std::vector<int> stationLv;
//         ENGINE_JSON_FIELDS(UserInfo, coin, stationLv)
//     };
//
// When a member needs another name, or a value goes through accessors, spell the list out:
//
//     struct CounterInfo {
//         int userGuideStep = 0;
//         int refuseRewardTime() const;
//         void SetRefuseRewardTime(int v);
//         bool isUserGuideFinish() const { return userGuideStep > 5; }
//         static constexpr auto Fields() {
//             using engine::json::Field; using engine::json::Property;
//             return engine::json::FieldList(
//                 Field("userGuideStep", &CounterInfo::userGuideStep),
//                 Property("refuseRewardTime", &CounterInfo::refuseRewardTime,
//                          &CounterInfo::SetRefuseRewardTime),
//                 Property("isUserGuideFinish", &CounterInfo::isUserGuideFinish));  // write-only
//         }
//     };
//
// A type that cannot carry a Fields() member gets one from a specialisation of
// engine::json::RecordTraits<T> { static constexpr auto Fields(); }, and a value type with a
// JSON form of its own (a date, an identifier) specialises engine::json::Adapter<T> with
// `static void Write(Value&, const T&)` and `static Status Read(const Value&, T&)`.
//
// What holds:
// - Writing is compact, members in list order; texts that are not valid UTF-8 are written with
//   U+FFFD in place of the bad bytes instead of failing.
// - Reading fills a record that starts default-constructed: members missing from the text keep
//   their defaults, unknown members are ignored, a vector takes the stored length, a map gets the
//   stored entries added (map keys are texts, or integers and enums written as decimal text).
// - null keeps the default for texts, containers and records, and empties an optional; null
//   where a number or bool is expected is a type mismatch.
// - Numbers must fit: 3.0 reads into an int, 3.5 or 1e20 do not. Nothing converts between texts
//   and numbers.
// - Every failure (malformed text, type mismatch, nesting deeper than kMaxDepth) comes back as an
//   error value naming the place (e.g. "stationLv[3]: expected an integer, got string"); nothing
//   throws through the caller.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/services/common/Result.h"

namespace engine::json {

/// The document type: objects keep their members in insertion order.
using Value = nlohmann::ordered_json;

/// Texts nested deeper than this are refused before parsing (a hostile answer must not exhaust
/// the stack).
inline constexpr int kMaxDepth = 256;

/// Parses a JSON text.
Result<Value> Parse(std::string_view text);
/// The text with every real number too large for a double (1e400, which Parse refuses) put at
/// the largest finite double of its sign; absent when there is none. Strings are left alone.
std::optional<std::string> ClampOverflowingNumbers(std::string_view text);
/// Compact text of a document (invalid UTF-8 replaced, never throws).
std::string Dump(const Value& value);
/// Indented text, for people.
std::string DumpPretty(const Value& value, int indent = 2);
/// A readable name of a document's type ("string", "number", ...), for error texts.
const char* TypeName(const Value& value);

// ---- the description mechanism -------------------------------------------------------------

template <class C, class M>
struct FieldDesc {
    const char* name;
    M C::*member;
};

template <class C, class G, class S>
struct PropertyDesc {
    const char* name;
    G getter;  // T (C::*)() const
    S setter;  // void (C::*)(T) or nullptr (written, ignored on reading)
};

/// A member stored under `name`.
template <class C, class M>
constexpr FieldDesc<C, M> Field(const char* name, M C::*member) {
    return {name, member};
}
/// A value read through a getter and written back through a setter.
template <class C, class T, class A>
constexpr auto Property(const char* name, T (C::*getter)() const, void (C::*setter)(A)) {
    return PropertyDesc<C, T (C::*)() const, void (C::*)(A)>{name, getter, setter};
}
/// A value that is written but ignored on reading.
template <class C, class T>
constexpr auto Property(const char* name, T (C::*getter)() const) {
    return PropertyDesc<C, T (C::*)() const, std::nullptr_t>{name, getter, nullptr};
}

template <class... D>
constexpr auto FieldList(D... descs) {
    return std::tuple<D...>(descs...);
}

/// Non-intrusive description: specialise with `static constexpr auto Fields()`.
template <class T>
struct RecordTraits;

/// A value type's own JSON form: specialise with Write and Read (see the top of this file).
template <class T>
struct Adapter;

namespace detail {

template <class T, class = void>
struct HasMemberFields : std::false_type {};
template <class T>
struct HasMemberFields<T, std::void_t<decltype(T::Fields())>> : std::true_type {};
template <class T, class = void>
struct HasTraitFields : std::false_type {};
template <class T>
struct HasTraitFields<T, std::void_t<decltype(RecordTraits<T>::Fields())>> : std::true_type {};
template <class T, class = void>
struct HasAdapter : std::false_type {};
template <class T>
struct HasAdapter<
    T, std::void_t<decltype(Adapter<T>::Write(std::declval<Value&>(), std::declval<const T&>()))>>
    : std::true_type {};

template <class T>
constexpr auto FieldsOf() {
    if constexpr (HasMemberFields<T>::value)
        return T::Fields();
    else
        return RecordTraits<T>::Fields();
}

template <class T>
inline constexpr bool kIsRecord = HasMemberFields<T>::value || HasTraitFields<T>::value;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

Error Mismatch(const std::string& path, const char* expected, const Value& got);

/// While a repairing read runs on this thread, what it repaired (see FromJsonRepairing).
inline thread_local std::vector<std::string>* tRepairs = nullptr;
/// In a repairing read, notes a failed part (which then keeps its default) and says to go on.
inline bool Repaired(const Status& failure) {
    if (!tRepairs) return false;
    tRepairs->push_back(failure.error() + "; kept the default");
    return true;
}
std::string Join(const std::string& path, std::string_view member);
std::string Index(const std::string& path, std::size_t i);
void WriteFloat(Value& out, float v);

template <class T>
void WriteValue(Value& out, const T& v);
template <class T>
Status ReadValue(const Value& in, T& out, const std::string& path);

template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_convertible_v<K, std::string_view>) {
        return std::string(key);
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    } else {
        static_assert(std::is_integral_v<K>, "map keys are texts, integers or enums");
        return std::to_string(key);
    }
}

template <class K>
bool KeyFromText(const std::string& text, K& out) {
    if constexpr (std::is_same_v<K, std::string>) {
        out = text;
        return true;
    } else {
        using I = std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>,
                                     std::type_identity<K>>::type;
        I v{};
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || p != text.data() + text.size()) return false;
        out = static_cast<K>(v);
        return true;
    }
}

template <class T>
void WriteRecord(Value& out, const T& rec) {
    out = Value::object();
    std::apply(
        [&](const auto&... d) {
            (
                [&] {
                    Value& slot = out[d.name];
                    if constexpr (requires { d.member; })
                        WriteValue(slot, rec.*(d.member));
                    else
                        WriteValue(slot, (rec.*(d.getter))());
                }(),
                ...);
        },
        FieldsOf<T>());
}

template <class T>
Status ReadRecord(const Value& in, T& rec, const std::string& path) {
    if (!in.is_object()) return Mismatch(path, "an object", in);
    Status status;
    std::apply(
        [&](const auto&... d) {
            (
                [&] {
                    if (!status.ok()) return;
                    auto it = in.find(d.name);
                    if (it == in.end()) return;
                    if constexpr (requires { d.member; }) {
                        using M = std::decay_t<decltype(rec.*(d.member))>;
                        // Read into a copy, so a member that fails keeps what it had.
                        M v = rec.*(d.member);
                        status = ReadValue(*it, v, Join(path, d.name));
                        if (status.ok()) rec.*(d.member) = std::move(v);
                    } else if constexpr (!std::is_null_pointer_v<decltype(d.setter)>) {
                        using G = std::decay_t<decltype((rec.*(d.getter))())>;
                        G v{};
                        status = ReadValue(*it, v, Join(path, d.name));
                        if (status.ok()) (rec.*(d.setter))(std::move(v));
                    }
                    if (!status.ok() && Repaired(status)) status = {};
                }(),
                ...);
        },
        FieldsOf<T>());
    return status;
}

template <class T>
void WriteValue(Value& out, const T& v) {
    if constexpr (HasAdapter<T>::value) {
        Adapter<T>::Write(out, v);
    } else if constexpr (std::is_same_v<T, Value>) {
        out = v;
    } else if constexpr (std::is_same_v<T, bool>) {
        out = v;
    } else if constexpr (std::is_same_v<T, float>) {
        WriteFloat(out, v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (std::isfinite(v))
            out = static_cast<double>(v);
        else
            out = nullptr;  // JSON has no infinities; null reads back as a mismatch, not a lie
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<std::underlying_type_t<T>>(v);
    } else if constexpr (std::is_integral_v<T>) {
        out = v;
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        out = std::string(std::string_view(v));
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            WriteValue(out, *v);
        else
            out = nullptr;
    } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
        out = Value::array();
        for (const auto& e : v) {
            Value item;
            WriteValue(item, e);
            out.push_back(std::move(item));
        }
    } else if constexpr (IsMap<T>::value) {
        out = Value::object();
        for (const auto& [k, e] : v) WriteValue(out[KeyText(k)], e);
    } else if constexpr (kIsRecord<T>) {
        WriteRecord(out, v);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form: add Fields() or an Adapter");
    }
}

/// A repairing read puts a number beyond the type's range at the nearer end of it.
template <class I>
bool Clamped(I& out, bool high, const std::string& path, const Value& in) {
    if (!tRepairs) return false;
    out = high ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
    tRepairs->push_back(path + ": " + Dump(in) + " is out of range; clamped to " +
                        std::to_string(out));
    return true;
}

template <class I>
Status ReadInteger(const Value& in, I& out, const std::string& path) {
    if (in.is_number_unsigned()) {
        auto u = in.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            if (Clamped(out, true, path, in)) return {};
            return Error{path + ": " + std::to_string(u) + " is out of range"};
        }
        out = static_cast<I>(u);
        return {};
    }
    if (in.is_number_integer()) {
        auto s = in.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0 && Clamped(out, false, path, in)) return {};
            if (s < 0) return Error{path + ": " + std::to_string(s) + " is out of range"};
            if (static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max()) {
                if (Clamped(out, true, path, in)) return {};
                return Error{path + ": " + std::to_string(s) + " is out of range"};
            }
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
                if (Clamped(out, s > 0, path, in)) return {};
                return Error{path + ": " + std::to_string(s) + " is out of range"};
            }
        }
        out = static_cast<I>(s);
        return {};
    }
    if (in.is_number_float()) {
        double d = in.get<double>();
        // Whole numbers written with a fraction part (3.0) are accepted; the bounds are checked
        // in double so that 1e300 cannot reach an undefined conversion.
        const bool whole = std::floor(d) == d;
        const bool high = d >= std::ldexp(1.0, std::numeric_limits<I>::digits);
        const bool low = d < static_cast<double>(std::numeric_limits<I>::min());
        if ((high || low) && !std::isnan(d) && Clamped(out, high, path, in)) return {};
        if (!whole || high || low)
            return Error{path + ": " + Dump(in) + " is not an integer in range"};
        out = static_cast<I>(d);
        return {};
    }
    return Mismatch(path, "an integer", in);
}

template <class T>
Status ReadValue(const Value& in, T& out, const std::string& path) {
    if constexpr (HasAdapter<T>::value) {
        auto s = Adapter<T>::Read(in, out);
        if (!s.ok()) return Error{path + ": " + s.error()};
        return s;
    } else if constexpr (std::is_same_v<T, Value>) {
        out = in;
        return {};
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            out.reset();
            return {};
        }
        typename T::value_type v{};
        auto s = ReadValue(in, v, path);
        if (s.ok()) out = std::move(v);
        return s;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) return Mismatch(path, "a boolean", in);
        out = in.get<bool>();
        return {};
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!in.is_number()) return Mismatch(path, "a number", in);
        double d = in.get<double>();
        // A text like 1e400 parses as an infinity; a repairing read keeps the largest finite
        // value of that sign instead.
        const bool over = !std::isfinite(d) || std::fabs(d) > std::numeric_limits<T>::max();
        if (over && !std::isnan(d) && tRepairs) {
            out = std::copysign(std::numeric_limits<T>::max(), static_cast<T>(d));
            tRepairs->push_back(path + ": " + Dump(in) + " is out of range; clamped");
            return {};
        }
        if constexpr (std::is_same_v<T, float>) {
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return Error{path + ": " + Dump(in) + " is out of range"};
        }
        out = static_cast<T>(d);
        return {};
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> v{};
        auto s = ReadInteger(in, v, path);
        if (s.ok()) out = static_cast<T>(v);
        return s;
    } else if constexpr (std::is_integral_v<T>) {
        return ReadInteger(in, out, path);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (in.is_null()) return {};
        if (!in.is_string()) return Mismatch(path, "a string", in);
        out = in.get_ref<const std::string&>();
        return {};
    } else if constexpr (IsVector<T>::value) {
        if (in.is_null()) return {};
        if (!in.is_array()) return Mismatch(path, "an array", in);
        T items;
        items.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            typename T::value_type e{};
            auto s = ReadValue(in[i], e, Index(path, i));
            if (!s.ok() && !Repaired(s)) return s;
            if (!s.ok()) e = typename T::value_type{};
            items.push_back(std::move(e));
        }
        out = std::move(items);
        return {};
    } else if constexpr (IsArray<T>::value) {
        if (in.is_null()) return {};
        if (!in.is_array()) return Mismatch(path, "an array", in);
        for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
            auto s = ReadValue(in[i], out[i], Index(path, i));
            if (!s.ok() && !Repaired(s)) return s;
        }
        return {};
    } else if constexpr (IsMap<T>::value) {
        if (in.is_null()) return {};
        if (!in.is_object()) return Mismatch(path, "an object", in);
        for (auto it = in.begin(); it != in.end(); ++it) {
            typename T::key_type k{};
            if (!KeyFromText(it.key(), k)) {
                Error bad{Join(path, it.key()) + ": member name is not a valid key"};
                if (tRepairs) {
                    tRepairs->push_back(bad.message + "; entry dropped");
                    continue;
                }
                return bad;
            }
            typename T::mapped_type e{};
            auto s = ReadValue(it.value(), e, Join(path, it.key()));
            if (!s.ok()) {
                if (!tRepairs) return s;
                tRepairs->push_back(s.error() + "; entry dropped");
                continue;
            }
            out.insert_or_assign(std::move(k), std::move(e));
        }
        return {};
    } else if constexpr (kIsRecord<T>) {
        if (in.is_null()) return {};
        return ReadRecord(in, out, path);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form: add Fields() or an Adapter");
    }
}

}  // namespace detail

// ---- entry points ---------------------------------------------------------------------------

/// The document of a value.
template <class T>
Value ToJson(const T& value) {
    Value out;
    detail::WriteValue(out, value);
    return out;
}

/// Compact JSON text of a value, members in declaration order.
template <class T>
std::string Write(const T& value) {
    return Dump(ToJson(value));
}

/// Reads a document into `target` (which keeps what the document does not mention). On failure
/// `target` may hold part of the document; use Read for all-or-nothing.
template <class T>
Status FromJson(const Value& doc, T& target) {
    return detail::ReadValue(doc, target, "$");
}

/// Reads a document into `target` part by part, for stored data worth saving piece by piece: a
/// member, element or value that does not fit keeps its default (a map entry is dropped), a
/// number beyond its type's range is clamped to it, and each such repair is described in
/// `repairs`. Fails only when the document itself is not of T's shape (a record that is not an
/// object).
template <class T>
Status FromJsonRepairing(const Value& doc, T& target, std::vector<std::string>& repairs) {
    auto* outer = detail::tRepairs;
    detail::tRepairs = &repairs;
    Status s = detail::ReadValue(doc, target, "$");
    detail::tRepairs = outer;
    return s;
}

/// Reads a JSON text into a fresh default-constructed T.
template <class T>
Result<T> Read(std::string_view text) {
    auto doc = Parse(text);
    if (!doc) return Error{doc.error()};
    T value{};
    auto s = detail::ReadValue(*doc, value, "$");
    if (!s.ok()) return Error{s.error()};
    return value;
}

}  // namespace engine::json

// ---- shorthand for records whose stored names are the member names -------------------------

#define ENGINE_JSON_DETAIL_EXPAND(x) x
#define ENGINE_JSON_DETAIL_FIELD(T, m) ::engine::json::Field(#m, &T::m)
#define ENGINE_JSON_DETAIL_F1(T, a) ENGINE_JSON_DETAIL_FIELD(T, a)
#define ENGINE_JSON_DETAIL_F2(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F1(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F3(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F2(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F4(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F3(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F5(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F4(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F6(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F5(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F7(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F6(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F8(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F7(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F9(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F8(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F10(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a), ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F9(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F11(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F10(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F12(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F11(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F13(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F12(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F14(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F13(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F15(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F14(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F16(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F15(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F17(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F16(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F18(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F17(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F19(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F18(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_F20(T, a, ...) \
    ENGINE_JSON_DETAIL_FIELD(T, a),       \
        ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_F19(T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, \
                                _16, _17, _18, _19, _20, NAME, ...)                               \
    NAME
#define ENGINE_JSON_DETAIL_LIST(T, ...)                                                      \
    ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_PICK(                                       \
        __VA_ARGS__, ENGINE_JSON_DETAIL_F20, ENGINE_JSON_DETAIL_F19, ENGINE_JSON_DETAIL_F18, \
        ENGINE_JSON_DETAIL_F17, ENGINE_JSON_DETAIL_F16, ENGINE_JSON_DETAIL_F15,              \
        ENGINE_JSON_DETAIL_F14, ENGINE_JSON_DETAIL_F13, ENGINE_JSON_DETAIL_F12,              \
        ENGINE_JSON_DETAIL_F11, ENGINE_JSON_DETAIL_F10, ENGINE_JSON_DETAIL_F9,               \
        ENGINE_JSON_DETAIL_F8, ENGINE_JSON_DETAIL_F7, ENGINE_JSON_DETAIL_F6,                 \
        ENGINE_JSON_DETAIL_F5, ENGINE_JSON_DETAIL_F4, ENGINE_JSON_DETAIL_F3,                 \
        ENGINE_JSON_DETAIL_F2, ENGINE_JSON_DETAIL_F1)(T, __VA_ARGS__))

/// Declares a record's stored members (up to 20), in order, under their own names.
#define ENGINE_JSON_FIELDS(Type, ...)                                                 \
    static constexpr auto Fields() {                                                  \
        return ::engine::json::FieldList(ENGINE_JSON_DETAIL_LIST(Type, __VA_ARGS__)); \
    }
