#include "session/GameManager.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/log/Log.h"
#include "core/Const.h"
#include "engine/core/App.h"
#include "rewards/GuideDialog.h"
#include "session/records/PlayerData.h"

using namespace engine;

namespace {
struct LogPolicy {
    bool keepLevel = false;
};
}  // namespace

void GameManager::KeepLogLevel(bool keep) {
    App::Current().State<LogPolicy>().keepLevel = keep;
}

void GameManager::Awake() {
    MonoSingleton::Awake();
    // Players' builds log almost nothing; a developer's --log-level wins.
    if (!App::Current().State<LogPolicy>().keepLevel)
        BaseFramework::Log::SetLogLevel(BaseFramework::Log::LogLevel::Assert);
}

void GameManager::Start() {
    App::Current().routines().Start(this, AutoSave());
}

Routine GameManager::AutoSave() {
    co_await WaitSeconds{kFirstSaveDelay};
    for (;;) {
        PlayerData::SaveAll();
        co_await WaitSeconds{kSaveInterval};
    }
}

void GameManager::OnApplicationQuit() {
    PlayerData::SaveAllAndFlush();
}

void GameController::Start() {
    // A player who has not finished the first-run guide meets it (again) at every start.
    if (!PlayerData::counterInfo().isUserGuideFinish())
        BaseFramework::DialogManager::Open<GuideDialog>();
    if (auto* music = BaseFramework::AudioManager::audioMusic())
        music->Play(Const::Audio::MUSIC_BG, true);
}

void GameController::OnApplicationPause(bool paused) {
    if (paused) PlayerData::SaveAllAndFlush();
}
