#include "session/records/RecordsView.h"

#include <filesystem>

#include "engine/services/Services.h"
#include "engine/services/keystore/KeyStore.h"
#include "engine/services/prefs/PrefsStore.h"
#include "session/records/AccountInfo.h"

namespace session {

namespace recordsview {
namespace {

constexpr const char* kRecords[7] = {"UserInfo", "TaskInfo",    "SettingInfo", "AccountInfo",
                                     "TimeInfo", "CounterInfo", "DeviceInfo"};

}  // namespace

engine::json::Value StoredRecords() {
    engine::PrefsStore& store = engine::Services::Prefs();
    engine::json::Value out = engine::json::Value::object();
    for (const char* key : kRecords) {
        auto text = store.GetString(key);
        if (!text) {
            out[key] = nullptr;
            continue;
        }
        std::string json = *text;
        bool account = std::string_view(key) == "AccountInfo";
        if (account && engine::KeyStore::IsSealed(json)) {
            // Never make a key file just to look: without one the text cannot be opened anyway.
            std::error_code ec;
            if (!std::filesystem::exists(engine::Services::DataDir() / "keystore", ec)) {
                out[key] = "<sealed; no key file>";
                continue;
            }
            auto opened = engine::Services::Keys().Open(json);
            if (!opened) {
                out[key] = "<sealed; does not open: " + opened.error() + ">";
                continue;
            }
            json = std::move(*opened);
        }
        auto doc = engine::json::Parse(json);
        if (!doc) {
            // Not JSON: shown as the text itself, except a text that may hold the account's
            // secrets.
            out[key] = account ? engine::json::Value("<not JSON>") : engine::json::Value(json);
            continue;
        }
        if (account) AccountInfo::MaskSecrets(*doc);
        out[key] = std::move(*doc);
    }
    return out;
}

}  // namespace recordsview

}  // namespace session
