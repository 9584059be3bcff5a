/*
 * Forwards typed reads, writes and key operations to the engine's preferences store, which each
 * call fetches through store() and gives its own string copy of the key, so nothing is cached here
 * and a key view need not be null-terminated.
 */
#include "session/store/PlayerPrefsUtil.h"

#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"

namespace session {

engine::PrefsStore& PlayerPrefsUtil::store() {
    return engine::Services::Prefs();
}

int32_t PlayerPrefsUtil::Load(std::string_view key, int32_t def) {
    return store().GetInt(std::string(key), def);
}
float PlayerPrefsUtil::Load(std::string_view key, float def) {
    return store().GetFloat(std::string(key), def);
}
std::string PlayerPrefsUtil::Load(std::string_view key, const std::string& def) {
    return store().GetString(std::string(key), def);
}
void PlayerPrefsUtil::Save(std::string_view key, int32_t value) {
    store().SetInt(std::string(key), value);
}
void PlayerPrefsUtil::Save(std::string_view key, float value) {
    store().SetFloat(std::string(key), value);
}
// The header's record template and PlayerDataInfo::Save() both end here, with the record already
// turned into one text.
void PlayerPrefsUtil::Save(std::string_view key, const std::string& value) {
    store().SetString(std::string(key), value);
}
bool PlayerPrefsUtil::KeyExists(std::string_view key) {
    return store().HasKey(std::string(key));
}
void PlayerPrefsUtil::DeleteKey(std::string_view key) {
    store().DeleteKey(std::string(key));
}
void PlayerPrefsUtil::Flush() {
    store().Flush();
}

}  // namespace session
