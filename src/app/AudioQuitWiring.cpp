#include "app/AudioQuitWiring.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/native/AndroidNative.h"
#include "session/GameManager.h"
#include "session/records/PlayerData.h"

using session::PlayerData;
using session::StoreQuitTime;

namespace app {

void WireAudioAndQuit() {
    using BaseFramework::AudioManager;
    AudioManager::SetSwitches({[] { return PlayerData::settingInfo().isSoundOn(); },
                               [] { return PlayerData::settingInfo().isMusicOn(); }});
    // The time of leaving is stored as soon as network time answers (at once after login).
    BaseFramework::QuitUtil::SetHooks({StoreQuitTime, [] { PlayerData::SaveAllAndFlush(); }});
}

}  // namespace app
