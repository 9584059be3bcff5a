#pragma once

// Text conversion and composite formatting ("{0} of {1}") shared by the log and the string
// helpers. Numbers are written the way the game's texts expect: integers plainly, floating values
// in their shortest round-trip form ("0.2", "1", "1E+15").

#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace BaseFramework {

/// The readable name of a type: no namespaces, generic arguments in angle brackets
/// ("MonoPool<MergeEffect>").
std::string ReadableName(const std::type_info& type);
template <class T>
std::string ReadableName() {
    return ReadableName(typeid(T));
}

std::string FloatToText(float value);
std::string DoubleToText(double value);

namespace detail {
template <class T>
concept Streamable = requires(std::ostream& os, const T& v) {
    os << v;
};
template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<engine::Handle<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The name of an enumerator, read from the compiler's spelling of a function specialised on it
// ("... [with auto V = Coin::Money; ...]" or "[V = Coin::Money]"); empty for a value that no
// enumerator has, which the compilers spell as a cast ("(Coin)9").
template <auto V>
constexpr std::string_view EnumeratorName() {
    std::string_view f = __PRETTY_FUNCTION__;
    const size_t at = f.find("V = ");
    if (at == std::string_view::npos) return {};
    f.remove_prefix(at + 4);
    f = f.substr(0, f.find_first_of(";]"));
    if (const size_t colon = f.rfind("::"); colon != std::string_view::npos)
        f.remove_prefix(colon + 2);
    // An enumerator is an identifier; a cast ("(Coin)9", "(ns::Coin)9") is not.
    if (f.empty() || (f.front() >= '0' && f.front() <= '9')) return {};
    for (char c : f)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return {};
    return f;
}

// Enumerator values looked up by name: the common range of small values. A value outside it
// is written as its number, as a value without an enumerator is.
inline constexpr int kEnumNameMin = -32;
inline constexpr int kEnumNameMax = 127;

template <class E, int... I>
constexpr std::string_view EnumNameIn(int value, std::integer_sequence<int, I...>) {
    constexpr int lo = std::is_unsigned_v<std::underlying_type_t<E>> ? 0 : kEnumNameMin;
    constexpr std::string_view names[] = {EnumeratorName<static_cast<E>(lo + I)>()...};
    const int index = value - lo;
    return index >= 0 && index < static_cast<int>(sizeof...(I)) ? names[index] : std::string_view{};
}
}  // namespace detail

/// An enumeration value as its enumerator's name ("Warn"), or as its number when no enumerator
/// has that value.
template <class E>
requires std::is_enum_v<E> std::string EnumToText(E value) {
    using U = std::underlying_type_t<E>;
    const auto raw = static_cast<U>(value);
    constexpr int lo = std::is_unsigned_v<U> ? 0 : detail::kEnumNameMin;
    if (static_cast<long long>(raw) >= lo && static_cast<long long>(raw) <= detail::kEnumNameMax) {
        const std::string_view name =
            detail::EnumNameIn<E>(static_cast<int>(raw),
                                  std::make_integer_sequence<int, detail::kEnumNameMax - lo + 1>{});
        if (!name.empty()) return std::string(name);
    }
    if constexpr (std::is_same_v<U, bool>) {
        return raw ? "1" : "0";
    } else {
        return std::to_string(raw);
    }
}

/// A value written as text. Texts stay as they are; a missing text or object is empty; objects
/// without a text form of their own give their type name.
template <class T>
std::string ToText(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return {};
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        return value ? std::string(value) : std::string();
    } else if constexpr (detail::TextLike<V>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<V>) {
        return std::to_string(value);
    } else if constexpr (std::is_same_v<V, float>) {
        return FloatToText(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return DoubleToText(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<V>) {
        return EnumToText(value);
    } else if constexpr (std::is_same_v<V, std::type_info>) {
        return ReadableName(value);
    } else if constexpr (std::is_base_of_v<std::exception, V>) {
        return value.what();
    } else if constexpr (detail::IsOptional<V>::value) {
        return value ? ToText(*value) : std::string();
    } else if constexpr (std::is_pointer_v<V> || detail::IsSharedPtr<V>::value ||
                         detail::IsHandle<V>::value) {
        if (!value) return {};
        return ToText(*value);
    } else if constexpr (detail::Streamable<V>) {
        std::ostringstream os;
        os << value;
        return os.str();
    } else {
        return ReadableName(typeid(value));
    }
}

/// Composite formatting: "{0}", "{1,5}" (right-aligned in 5), "{0,-5}" (left-aligned), "{0:F2}"
/// (numeric format: F fixed, N grouped, D zero-padded integer, X hex, P percent), "{{" and "}}"
/// for braces. Returns nothing when the pattern is malformed or names a missing argument.
class FormatArg {
  public:
    enum class Kind { Text, Signed, Unsigned, Floating };

    template <class T>
    FormatArg(const T& value) {  // NOLINT(google-explicit-constructor): built from any argument
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool> &&
                      !std::is_same_v<V, char>) {
            if constexpr (std::is_signed_v<V>) {
                kind_ = Kind::Signed;
                signed_ = value;
            } else {
                kind_ = Kind::Unsigned;
                unsigned_ = value;
            }
        } else if constexpr (std::is_floating_point_v<V>) {
            kind_ = Kind::Floating;
            floating_ = static_cast<double>(value);
        }
        text_ = ToText(value);
    }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    /// The argument written with a numeric format ("F2", "N0", "D3"); the plain text for other
    /// kinds or an unknown format.
    std::string Formatted(std::string_view numberFormat) const;

  private:
    Kind kind_ = Kind::Text;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double floating_ = 0;
    std::string text_;
};

std::optional<std::string> TryFormat(std::string_view pattern, const std::vector<FormatArg>& args);

}  // namespace BaseFramework
