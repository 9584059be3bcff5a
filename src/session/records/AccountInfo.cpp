/*
 * Turns the account record's text into its sealed form and back, and masks its secrets for
 * display. OpenText and SealText report failure with an absent value, so a caller can tell it from
 * a text.
 */
#include "session/records/AccountInfo.h"

#include "core/GameLog.h"
#include "engine/services/Services.h"
#include "engine/services/keystore/KeyStore.h"

namespace session {

std::optional<std::string> AccountInfo::OpenText(const std::string& stored, std::string& error) {
    if (!engine::KeyStore::IsSealed(stored)) return stored;  // written before sealing
    auto opened = engine::Services::Keys().Open(stored);
    if (!opened) {
        error = "the sealed text does not open: " + opened.error();
        return std::nullopt;
    }
    return std::move(*opened);
}

std::optional<std::string> AccountInfo::SealText(std::string json) const {
    // Without a data directory the store lives in memory only: nothing reaches the disk.
    if (engine::Services::DataDir().empty()) return json;
    auto sealed = engine::Services::Keys().Seal(json);
    if (!sealed) {
        core::gamelog::Error(kKey, "cannot seal the account record (" + sealed.error() +
                                       "); the stored copy is left as it was");
        // No fallback to the plain text here: returning it would put the tokens on disk unsealed.
        return std::nullopt;
    }
    return std::move(*sealed);
}

namespace {
// Leaves absent, empty and non-text members alone, so a reader can still see that no token is set.
void Mask(engine::json::Value& j, const char* member) {
    if (!j.is_object()) return;
    auto it = j.find(member);
    if (it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        *it = "***";
    }
}
}  // namespace

void AccountInfo::MaskSecrets(engine::json::Value& account) {
    if (!account.is_object()) return;
    Mask(account, "authorization");
    auto token = account.find("wxToken");
    if (token == account.end()) return;
    Mask(*token, "access_token");
    Mask(*token, "refresh_token");
}

engine::json::Value AccountInfo::MaskedJson() const {
    // Works on a fresh JSON copy, so the live record keeps its tokens.
    engine::json::Value j = engine::json::ToJson(*this);
    MaskSecrets(j);
    return j;
}

}  // namespace session
