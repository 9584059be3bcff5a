#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/common/Result.h"
#include "engine/services/json/Json.h"

namespace engine {

/// The settings document: every address, key, salt, id and secret the game needs, from one JSON
/// file (assets/settings.json, or the file given with --settings). Values are found by a dotted
/// path of member names ("cash.url"). A missing value, or one of the wrong type, gives the
/// caller's fallback and logs a warning once per path, so a settings file missing a key never
/// stops the game.
///
/// Settings hold secrets: never log their values.
class Settings {
  public:
    /// The application's settings (empty until Services::Start or Load).
    static Settings& Current();

    /// Replaces the document with the file's; on failure logs, keeps the previous document and
    /// returns the reason.
    Status Load(const std::filesystem::path& file);
    /// Replaces the document with a JSON text (tests, tools).
    Status LoadText(std::string_view text);
    /// Lays a JSON object over the document: objects merge member by member, any other value
    /// replaces the one under it. A text that is not a JSON object changes nothing.
    Status OverlayText(std::string_view text);
    /// OverlayText with a file's contents; on failure logs and changes nothing.
    Status Overlay(const std::filesystem::path& file);

    const json::Value* Find(std::string_view path) const;
    bool Has(std::string_view path) const { return Find(path) != nullptr; }

    std::string GetString(std::string_view path, std::string fallback = {}) const;
    std::int64_t GetInt(std::string_view path, std::int64_t fallback = 0) const;
    double GetDouble(std::string_view path, double fallback = 0) const;
    bool GetBool(std::string_view path, bool fallback = false) const;

    /// Reads a sub-document as a record (see json/Json.h); an error when it is missing or does
    /// not fit.
    template <class T>
    Result<T> GetRecord(std::string_view path) const {
        const json::Value* v = Find(path);
        if (!v) return Error{"no setting " + std::string(path)};
        T out{};
        auto s = json::FromJson(*v, out);
        if (!s) return Error{std::string(path) + ": " + s.error()};
        return out;
    }

    /// Sets a value, making the objects on its path as needed (tests, command-line overrides).
    void Set(std::string_view path, json::Value value);

    const json::Value& document() const { return doc_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    void WarnOnce(std::string_view path, const char* what) const;

    json::Value doc_ = json::Value::object();
    std::filesystem::path file_;
    mutable std::vector<std::string> warned_;
};

}  // namespace engine
