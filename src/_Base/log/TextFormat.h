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
}  // namespace detail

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
        return std::to_string(static_cast<std::underlying_type_t<V>>(value));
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
