#include "session/GameManager.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/log/Log.h"
#include "core/Const.h"
#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/services/prefs/PrefsStore.h"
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
        // Every auto-save reaches the disk: on a desktop nothing else flushes often (a phone
        // pauses the game many times a session; a killed desktop game would lose it all). The
        // write itself runs on the store's thread.
        PlayerData::SaveAllAndFlush();
        // The write of the save before is done by now (or has failed); say so while it fails.
        ReportSaveFailure();
        co_await WaitSeconds{kSaveInterval};
    }
}

void GameManager::ReportSaveFailure() {
    auto error = PlayerPrefsUtil::store().writeError();
    if (!error) {
        if (saveFailing_) gamelog::Warn("GameManager", "saving works again");
        saveFailing_ = false;
        return;
    }
    if (!saveFailing_) gamelog::Error("GameManager", "the game cannot save: " + *error);
    saveFailing_ = true;
    BaseFramework::MessageBoxManager::ShowMessage(kCannotSaveMessage, 3);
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
