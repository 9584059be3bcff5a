/*
 * Keeps the preferences store and the key store in one application-wide state. SetDataDirectory
 * opens both in a directory; without it, prefs makes a store with an empty path on first use and
 * keys returns null.
 */
#include "session/PlayerStorage.h"

#include <memory>
#include <system_error>

#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/keystore/KeyStore.h"
#include "engine/services/prefs/PrefsStore.h"

namespace {
struct StorageState {
    std::filesystem::path dir;
    std::unique_ptr<engine::PrefsStore> prefs;
    std::unique_ptr<engine::KeyStore> keys;
};
StorageState& State() {
    return engine::App::Current().State<StorageState>();
}
}  // namespace

void PlayerStorage::SetDataDirectory(const std::filesystem::path& dir) {
    StorageState& s = State();
    // With an error code the call reports failure without throwing; it is logged and the opening
    // goes on.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) gamelog::Error("PlayerStorage", "cannot make " + dir.string() + ": " + ec.message());
    s.prefs.reset();  // the old store finishes its writes before the new one opens
    s.dir = dir;
    s.prefs = std::make_unique<engine::PrefsStore>(dir / "prefs.db");
    s.keys = std::make_unique<engine::KeyStore>(dir / "keystore");
}

const std::filesystem::path& PlayerStorage::dataDirectory() {
    return State().dir;
}

engine::PrefsStore& PlayerStorage::prefs() {
    StorageState& s = State();
    // Made on demand, so records can be read before a directory is set. SetDataDirectory later
    // replaces this store, so don't hold the reference across that call.
    if (!s.prefs) s.prefs = std::make_unique<engine::PrefsStore>(std::filesystem::path());
    return *s.prefs;
}

engine::KeyStore* PlayerStorage::keys() {
    return State().keys.get();
}
