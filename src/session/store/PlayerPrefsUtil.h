#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/json/Json.h"

namespace engine {
class PrefsStore;
}

namespace session {

/// A thin layer over the engine's preferences store (texts, 32-bit integers and floats by key).
/// Writes change memory at once; Flush() hands everything written so far to the store's durable
/// write.
class PlayerPrefsUtil {
  public:
    static int32_t Load(std::string_view key, int32_t def);
    static float Load(std::string_view key, float def);
    static std::string Load(std::string_view key, const std::string& def);
    static std::string Load(std::string_view key, const char* def) {
        return Load(key, std::string(def));
    }
    static void Save(std::string_view key, int32_t value);
    static void Save(std::string_view key, float value);
    static void Save(std::string_view key, const std::string& value);
    static void Save(std::string_view key, const char* value) { Save(key, std::string(value)); }
    static bool KeyExists(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void Flush();

    /// An object stored as JSON text: absent when the key is missing or its text is not such an
    /// object.
    template <class T>
    static std::optional<T> Load(std::string_view key) {
        if (!KeyExists(key)) return std::nullopt;
        auto value = engine::json::Read<T>(Load(key, std::string()));
        if (!value) return std::nullopt;
        return std::move(*value);
    }
    template <class T>
    static T Load(std::string_view key, T def) {
        auto v = Load<T>(key);
        return v ? std::move(*v) : std::move(def);
    }
    template <class T>
    requires engine::json::detail::kIsRecord<T>
    static void Save(std::string_view key, const T& value) {
        Save(key, engine::json::Write(value));
    }

    /// The store the game's records live in.
    static engine::PrefsStore& store();
};

}  // namespace session
