#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/services/json/Json.h"
#include "session/store/PlayerPrefsUtil.h"

namespace session {

/// Base of the persistent player records.
class PlayerDataInfoBase {
  public:
    virtual ~PlayerDataInfoBase() = default;
    /// Writes the record into the preferences store (without flushing it).
    virtual void Save() {}
    /// Repairs values after loading.
    virtual void CheckValue() {}
};

namespace playerdata {
/// Keeps a stored text that could not be read under "<key>.corrupt" (or the first free
/// "<key>.corrupt.N"), so a bad save is never overwritten by the default that replaces it.
void KeepCorruptText(const std::string& key, const std::string& text, const std::string& why);
/// Keeps the stored text of a record that was repaired part by part aside in the same way, and
/// logs what was repaired.
void KeepRepairedText(const std::string& key, const std::string& text,
                      const std::vector<std::string>& repairs);
}  // namespace playerdata

/// A record kind T with one instance per application, loaded from the store on first use and
/// kept for the application's life. T names its storage key (`static constexpr const char*
/// kKey`, the type's name) and its stored members (engine JSON Fields()), and may hide OpenText /
/// SealText to keep its stored text in another form than plain JSON.
template <class T>
class PlayerDataInfo : public PlayerDataInfoBase {
  public:
    /// The single instance, loaded on first use.
    static T& instance() {
        auto& slot = engine::App::Current().State<Slot>();
        if (!slot.record) slot.record = Load();
        return *slot.record;
    }
    static bool isLoaded() {
        auto* slot = engine::App::Current().FindState<Slot>();
        return slot && slot->record;
    }

    /// Reads the record from the store, repairs it and writes it back at once. A missing key, an
    /// empty text or a text that is not a JSON object gives a default record; a member that does
    /// not fit takes its default (a number its clamp) and the others are kept. Either way a bad
    /// text is kept aside first.
    static std::unique_ptr<T> Load() {
        const std::string key = T::kKey;
        auto record = std::make_unique<T>();
        if (PlayerPrefsUtil::KeyExists(key)) {
            std::string text = PlayerPrefsUtil::Load(key, std::string());
            if (text.empty()) {
                BaseFramework::Log::W(key, "stored text is empty; starting from a default record");
            } else {
                std::string error;
                bool ok = false;
                if (std::optional<std::string> json = T::OpenText(text, error)) {
                    auto doc = engine::json::Parse(*json);
                    std::vector<std::string> repairs;
                    if (!doc) {
                        // A number beyond a double's range is one damaged field, not a broken
                        // text: it takes its clamp like any other.
                        if (auto clamped = engine::json::ClampOverflowingNumbers(*json)) {
                            if (auto again = engine::json::Parse(*clamped)) {
                                repairs.push_back(
                                    "a number beyond the range of a double was "
                                    "clamped");
                                doc = std::move(again);
                            }
                        }
                    }
                    if (!doc) {
                        error = doc.error();
                    } else if (!doc->is_object()) {
                        error = "the text is not a JSON object";
                    } else {
                        // One damaged number must not cost the player the whole record: each
                        // part that does not fit takes its default or its clamp, the rest is
                        // kept, and the text as it was is kept aside.
                        if (auto s = engine::json::FromJsonRepairing(*doc, *record, repairs);
                            !s.ok()) {
                            error = s.error();
                        } else {
                            ok = true;
                            if (!repairs.empty()) playerdata::KeepRepairedText(key, text, repairs);
                        }
                    }
                }
                if (!ok) {
                    playerdata::KeepCorruptText(key, text, error);
                    record = std::make_unique<T>();
                }
            }
        }
        record->CheckValue();
        record->Save();
        return record;
    }

    void Save() override {
        const T& self = static_cast<const T&>(*this);
        // A record that cannot be sealed keeps its last stored text rather than going out in the
        // clear (the record logs why).
        if (auto text = self.SealText(engine::json::Write(self))) {
            PlayerPrefsUtil::Save(T::kKey, *text);
        }
    }

    /// The record's JSON text in the clear.
    std::string ToText() const { return engine::json::Write(static_cast<const T&>(*this)); }

    // Stored text <-> JSON text. Records kept in the clear pass it through.
    static std::optional<std::string> OpenText(const std::string& stored, std::string&) {
        return stored;
    }
    std::optional<std::string> SealText(std::string json) const { return json; }

  private:
    struct Slot {
        std::unique_ptr<T> record;
    };
};

}  // namespace session
