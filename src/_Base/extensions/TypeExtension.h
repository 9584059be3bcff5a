#pragma once

// Helpers on objects, types, enumerations and floats. C++ has no run-time attributes, so the
// attribute queries of the reflection helpers have no counterpart here.

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "_Base/log/TextFormat.h"

namespace BaseFramework {

struct ClassExtension {
    /// Missing: a null pointer, an empty shared pointer or optional, a handle to a destroyed
    /// object.
    template <class T>
    static bool IsNull(const T& v) {
        return !v;
    }
    template <class T>
    static bool IsNotNull(const T& v) {
        return static_cast<bool>(v);
    }
};

struct objectExtension {
    /// The object as a T, or null when it is not one.
    template <class T, class U>
    static T* As(U* obj) {
        return dynamic_cast<T*>(obj);
    }
    template <class T, class U>
    static std::shared_ptr<T> As(const std::shared_ptr<U>& obj) {
        return std::dynamic_pointer_cast<T>(obj);
    }
};

struct EnumExtension {
    /// The value named in the text, by name from `names` or by number; none for an empty or
    /// unknown text.
    template <class T, size_t N>
    static std::optional<T> ToEnum(std::string_view text,
                                   const std::pair<std::string_view, T> (&names)[N]) {
        for (auto& [name, value] : names)
            if (name == text) return value;
        return ToEnum<T>(text);
    }
    template <class T>
    static std::optional<T> ToEnum(std::string_view text) {
        static_assert(std::is_enum_v<T>);
        if (text.empty()) return std::nullopt;
        std::underlying_type_t<T> n{};
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
        return static_cast<T>(n);
    }
};

struct TypeExtension {
    /// Numbers, enumerations, flags and texts.
    template <class T>
    static constexpr bool IsSimple() {
        using V = std::remove_cvref_t<T>;
        return std::is_arithmetic_v<V> || std::is_enum_v<V> ||
               std::is_convertible_v<const V&, std::string_view>;
    }
    template <class T>
    static std::string ReadableName() {
        return BaseFramework::ReadableName(typeid(T));
    }
    /// Whether the object is a T (or derives from it).
    template <class T, class U>
    static bool IsTypeof(const U* obj) {
        if constexpr (std::is_polymorphic_v<U>) {
            return dynamic_cast<const T*>(obj) != nullptr;
        } else {
            return obj && std::is_base_of_v<T, U>;
        }
    }
    template <class T, class U>
    static bool IsNotTypeof(const U* obj) {
        return !IsTypeof<T>(obj);
    }
    /// Whether both objects are of exactly the same type.
    template <class A, class B>
    static bool EqualsType(const A& a, const B& b) {
        return typeid(a) == typeid(b);
    }
    template <class T>
    static std::string GetTypeName(const T& obj) {
        return BaseFramework::ReadableName(typeid(obj));
    }
};

/// Comparisons with the engine's smallest float epsilon (effectively exact equality).
struct FloatExtension {
    static constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
    static bool Eq(float a, float b) { return std::fabs(a - b) < kEpsilon; }
    static bool Ne(float a, float b) { return !Eq(a, b); }
    static bool Lt(float a, float b) { return a < b && !Eq(a, b); }
    static bool Gt(float a, float b) { return a > b && !Eq(a, b); }
    static bool Le(float a, float b) { return a < b || Eq(a, b); }
    static bool Ge(float a, float b) { return a > b || Eq(a, b); }
};

}  // namespace BaseFramework
