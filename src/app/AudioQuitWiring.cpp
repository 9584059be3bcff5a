#include "app/AudioQuitWiring.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/native/AndroidNative.h"
#include "session/GameManager.h"
#include "session/records/PlayerData.h"
#include "session/records/SessionHooks.h"

namespace app {

void WireAudioAndQuit() {
    using BaseFramework::AudioManager;
    AudioManager::SetSwitches({[] { return PlayerData::settingInfo().isSoundOn(); },
                               [] { return PlayerData::settingInfo().isMusicOn(); }});
    SessionHooks& hooks = SessionHooks::Get();
    hooks.musicOn = [](bool on) {
        if (auto* music = AudioManager::audioMusic()) music->SetMute(!on);
    };
    hooks.soundOn = [](bool on) {
        if (auto* sound = AudioManager::audioSound()) sound->SetMute(!on);
    };
    // The time of leaving is stored as soon as network time answers (at once after login).
    BaseFramework::QuitUtil::SetHooks({StoreQuitTime, [] { PlayerData::SaveAllAndFlush(); }});
}

}  // namespace app
