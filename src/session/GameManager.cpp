#include "session/GameManager.h"

#include <algorithm>

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "_Base/native/AndroidNative.h"
#include "ads/ADBridge.h"
#include "analytics/AnalyticsPlacements.h"
#include "cash/CashServerHelper.h"
#include "core/Const.h"
#include "core/GameLog.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"
#include "engine/services/prefs/PrefsStore.h"
#include "rewards/GuideDialog.h"
#include "rewards/OutlineRewardDialog.h"
#include "session/records/PlayerData.h"
#include "session/time/DateUtil.h"
#include "session/time/TimeUtil.h"

namespace session {

using core::Const;
using core::ValueHelper;

using rewards::GuideDialog;
using rewards::OutlineRewardDialog;

using cash::CashServerHelper;

using BaseFramework::StartReporting;

using namespace engine;

namespace {
struct SessionState {
    bool keepLogLevel = false;
    bool isCheckOutLineRewardFinish = false;
};
SessionState& State() {
    return App::Current().State<SessionState>();
}

int32_t AppVersion() {
    // A missing native class throws, as on a phone; the snapshot still goes out.
    try {
        return AndroidNative::GetVersionCode();
    } catch (const std::exception& e) {
        BaseFramework::Log::E("GameManager", std::string("no version code: ") + e.what());
        return 0;
    }
}
}  // namespace

// ---- the progress snapshot ----------------------------------------------------------------------

ProgressToServerSave ProgressToServerSave::GetCurrent() {
    return ProgressToServerSave{PlayerData::userInfo(), AppVersion()};
}

std::string ProgressToServerSave::GetCurrentJson() {
    return json::Write(GetCurrent());
}

void StoreQuitTime() {
    TimeUtil::FetchNetTime([](DateTime now) {
        PlayerData::timeInfo().lastQuitNetTime = now;
        PlayerData::timeInfo().Save();
        PlayerPrefsUtil::Flush();
    });
}

// ---- GameManager --------------------------------------------------------------------------------

void GameManager::KeepLogLevel(bool keep) {
    State().keepLogLevel = keep;
}

void GameManager::Awake() {
    MonoSingleton::Awake();
    // Players' builds log almost nothing; a developer's --log-level wins.
    if (!State().keepLogLevel)
        BaseFramework::Log::SetLogLevel(BaseFramework::Log::LogLevel::Assert);
}

void GameManager::Start() {
    // The crash reporter first, so a failure of what follows is reported.
    StartReporting([this] { App::Current().routines().Start(this, AutoSave()); });
}

Routine GameManager::AutoSave() {
    co_await WaitSeconds{kFirstSaveDelay};
    for (;;) {
        // Every auto-save reaches the disk: on a desktop nothing else flushes often (a phone
        // pauses the game many times a session; a killed desktop game would lose it all). The
        // write itself runs on the store's thread.
        PlayerData::SaveAllAndFlush();
        CashServerHelper::SaveProgress(ProgressToServerSave::GetCurrentJson());
        // The write of the save before is done by now (or has failed); say so while it fails.
        ReportSaveFailure();
        co_await WaitSeconds{kSaveInterval};
    }
}

void GameManager::ReportSaveFailure() {
    auto error = PlayerPrefsUtil::store().writeError();
    if (!error) {
        if (saveFailing_) core::gamelog::Warn("GameManager", "saving works again");
        saveFailing_ = false;
        return;
    }
    if (!saveFailing_) core::gamelog::Error("GameManager", "the game cannot save: " + *error);
    saveFailing_ = true;
    BaseFramework::MessageBoxManager::ShowMessage(
        BaseFramework::Localization::Text("save_failed", kCannotSaveMessage), 3);
}

void GameManager::CheckTime() {
    Handle<GameManager> self(this);
    TimeUtil::FetchNetTime([self](DateTime now) {
        TimeInfo& time = PlayerData::timeInfo();
        if (!DateUtil::IsToday(now, time.lastLoginNetTime)) NewDayRefresh();
        time.lastLoginNetTime = now;
        GameManager* manager = self.Get();
        if (!manager || manager->_newDayStarted) return;
        manager->_newDayStarted = true;
        App::Current().routines().Start(manager, manager->NewDayRoutine());
    });
}

void GameManager::NewDayRefresh() {
    PlayerData::taskInfo().RefreshDailyTask();
    PlayerData::counterInfo().OnDayRefresh();
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_CHANGE_NEWDAY);
}

Routine GameManager::NewDayRoutine() {
    _gapTime = kGapDay;
    _nextDay = PlayerData::timeInfo().lastLoginNetTime.Date().AddDays(1);
    for (;;) {
        // With a stamp (after login) the time comes within the call; without one the fetch
        // answers later, and the wait below simply uses the gap as it stands.
        TimeUtil::FetchNetTime(BaseFramework::WhileAlive(this, &GameManager::OnNewDayTime));
        co_await WaitRealSeconds{static_cast<float>(_gapTime)};
    }
}

void GameManager::OnNewDayTime(DateTime now) {
    TimeInfo& time = PlayerData::timeInfo();
    if (DateUtil::IsToday(now, time.lastLoginNetTime)) {
        const double minutes = std::chrono::duration<double>(_nextDay - now).count() / 60.0;
        if (minutes < 0.5)
            _gapTime = kGapLastSeconds;
        else if (minutes < 3)
            _gapTime = kGapLastMinutes;
        return;
    }
    NewDayRefresh();
    time.lastLoginNetTime = now;
    _gapTime = kGapDay;
    _nextDay = now.Date().AddDays(1);
}

// The reward listener's resume check closes a video whose close report never came; it hears of
// the pause only from here.
void GameManager::OnApplicationPause(bool paused) {
    ADBridge::AdBridge::RaiseApplicationPause(paused);
}

void GameManager::OnApplicationQuit() {
    StoreQuitTime();
    PlayerData::SaveAllAndFlush();
}

// ---- GameController -----------------------------------------------------------------------------

bool GameController::isCheckOutLineRewardFinish() {
    return State().isCheckOutLineRewardFinish;
}

int GameController::OutlineMinutes(const DateTime& from, const DateTime& to) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(to - from).count();
    return static_cast<int>(
        std::clamp<int64_t>(minutes, 0, Const::Value::OUTLINE_REWARD_MAX_MINUTES));
}

void GameController::CheckOutlineReward(std::function<void()> /*onFinish*/) {
    TimeUtil::FetchNetTime([](DateTime now) {
        TimeInfo& time = PlayerData::timeInfo();
        if (time.lastQuitNetTime != DateTime::MinValue() &&
            PlayerData::counterInfo().isUserGuideFinish()) {
            const int minutes = OutlineMinutes(time.lastQuitNetTime, now);
            if (minutes >= Const::Value::OUTLINE_REWARD_MIN_MINUTES) {
                const double reward = ValueHelper::earnMoneyPerSecond() * minutes * 60;
                BaseFramework::DialogManager::Open<OutlineRewardDialog>(
                    [reward](OutlineRewardDialog* d) { d->SetReward(reward); });
            }
        }
        time.lastQuitNetTime = now;
        State().isCheckOutLineRewardFinish = true;
    });
}

void GameController::Start() {
    // A player who has not finished the first-run guide meets it (again) at every start.
    if (PlayerData::counterInfo().isUserGuideFinish())
        CheckOutlineReward();
    else
        BaseFramework::DialogManager::Open<GuideDialog>();
    if (auto* music = BaseFramework::AudioManager::audioMusic())
        music->Play(Const::Audio::MUSIC_BG, true);
}

void GameController::OnApplicationPause(bool paused) {
    if (!paused) {
        CheckOutlineReward();
        return;
    }
    if (isCheckOutLineRewardFinish()) StoreQuitTime();
    PlayerData::SaveAllAndFlush();
}

}  // namespace session
