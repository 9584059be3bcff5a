#include "app/AudioQuitWiring.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/native/AndroidNative.h"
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
    // The last quit time joins once network time exists; the records are saved already.
    BaseFramework::QuitUtil::SetHooks({{}, [] { PlayerData::SaveAllAndFlush(); }});
}

}  // namespace app
