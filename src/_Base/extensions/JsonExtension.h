#pragma once

// Getters with defaults on JSON objects. A member that is missing, null or of a type that does
// not convert gives the default; numbers written as texts ("12") and texts asked for as numbers
// convert, as the servers' documents are not strict about it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/json/Json.h"

namespace BaseFramework {

struct JsonExtension {
    using JObject = engine::json::Value;

    static int GetInt(const JObject& obj, std::string_view key, int defaultValue = 0);
    static int64_t GetLong(const JObject& obj, std::string_view key, int64_t defaultValue = 0);
    static std::string GetString(const JObject& obj, std::string_view key,
                                 const std::string& defaultValue = {});
    /// The array's elements as texts (numbers and flags written out); the default when the
    /// member is not an array.
    static std::vector<std::string> GetArrayString(
        const JObject& obj, std::string_view key,
        const std::vector<std::string>& defaultValue = {});
    static float GetFloat(const JObject& obj, std::string_view key, float defaultValue = 0);
    static bool GetBool(const JObject& obj, std::string_view key, bool defaultValue = false);
    /// The member when it is an object / an array; null otherwise.
    static const JObject* GetJObject(const JObject& obj, std::string_view key);
    static const JObject* GetJArray(const JObject& obj, std::string_view key);

  private:
    static const JObject* Member(const JObject& obj, std::string_view key);
};

}  // namespace BaseFramework
