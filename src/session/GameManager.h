#pragma once

#include <functional>
#include <string>

#include "_Base/pools/MonoSingleton.h"
#include "core/UserInfo.h"
#include "engine/core/Routine.h"
#include "engine/services/json/Json.h"
#include "engine/services/time/DateTime.h"

namespace session {

/// The progress snapshot the auto-save uploads: the whole wallet and board record and the app's
/// version code.
struct ProgressToServerSave {
    core::UserInfo userInfo;
    int32_t appVersion = 0;
    ENGINE_JSON_FIELDS(ProgressToServerSave, userInfo, appVersion)

    static ProgressToServerSave GetCurrent();
    /// Compact JSON, members in declaration order.
    static std::string GetCurrentJson();
};

/// The game's persistent manager, present from the loading screen on: quiets the log for
/// players, starts the crash reporter and the analytics SDKs, saves and flushes the records and
/// uploads the progress snapshot every minute (1 s after start, then every 60 s), tells the player
/// when saves do not reach the disk, detects the change of day against network time, passes pause
/// and resume on to the ad bridge, and records the time of leaving when the game quits.
class GameManager : public BaseFramework::MonoSingleton<GameManager> {
  public:
    static constexpr float kFirstSaveDelay = 1;
    static constexpr float kSaveInterval = 60;
    /// Shown at every auto-save while the store cannot write (the log says why).
    static constexpr const char* kCannotSaveMessage = "无法保存游戏进度，请检查存储空间";
    /// The new-day poll: once a minute, every 10 s in the last 3 minutes before midnight, every
    /// 2 s in the last half-minute.
    static constexpr int kGapDay = 60, kGapLastMinutes = 10, kGapLastSeconds = 2;

    /// Keeps the log level the command line asked for instead of lowering it at start.
    static void KeepLogLevel(bool keep);

    /// The day check at login: a new day against `lastLoginNetTime` runs NewDayRefresh; then
    /// `lastLoginNetTime` := now and the new-day routine starts (once per process).
    void CheckTime();
    /// The new-day reset: the daily tasks, the three daily counters, then "ON_CHANGE_NEWDAY".
    /// Saves nothing; the next save carries it.
    static void NewDayRefresh();

    /// Seconds until the routine's next check, and the midnight it waits for.
    int gapTime() const { return _gapTime; }
    const engine::DateTime& nextDay() const { return _nextDay; }

    std::string TypeName() const override { return "GameManager"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  private:
    engine::Routine AutoSave();
    void ReportSaveFailure();
    bool saveFailing_ = false;
    engine::Routine NewDayRoutine();
    void OnNewDayTime(engine::DateTime now);

    int _gapTime = kGapDay;
    engine::DateTime _nextDay;
    bool _newDayStarted = false;
};

/// Lives in the main scene: opens the first-run guide or checks the offline reward when the
/// scene starts, plays the background music, and on every pause saves the records (with the
/// time of leaving) and on every resume checks the offline reward again.
class GameController : public engine::Component {
  public:
    /// Set once the first offline-reward check of the process has run; never cleared.
    static bool isCheckOutLineRewardFinish();

    /// Measures the time away since `lastQuitNetTime` and, for 5 to 120 whole minutes with the
    /// guide finished, opens the offline-reward dialog with that many minutes of income; then
    /// `lastQuitNetTime` := now. `onFinish` is not used.
    static void CheckOutlineReward(std::function<void()> onFinish = {});
    /// The whole minutes from `from` to `to`, clamped to 0 … 120.
    static int OutlineMinutes(const engine::DateTime& from, const engine::DateTime& to);

    std::string TypeName() const override { return "GameController"; }

  protected:
    void Start() override;
    void OnApplicationPause(bool paused) override;
};

/// Holds the main camera. The UI is drawn in design units without a movable camera, so the
/// camera is the identity; screen points map straight to the canvas plane.
class MainCamera : public BaseFramework::MonoSingleton<MainCamera> {
  public:
    static MainCamera* mainCamera() { return instance(); }
    std::string TypeName() const override { return "MainCamera"; }
};

/// Stores the network time now as the time of leaving (save and flush) once it arrives.
void StoreQuitTime();

}  // namespace session
