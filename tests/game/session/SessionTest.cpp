/*
 * Drives the main scene through absences, pauses and a midnight under a set network time, then
 * checks what the player is paid and what a new day clears. The offline tests write the time of
 * leaving and the network time before the scene loads, then read the open offer and, after a tap,
 * the balance. The day tests call CheckTime by hand and let the app clock run on, counting the
 * new-day event. All of them work on the static player records, so a record has to be arranged
 * before the check that reads it. The last test needs no scene and parses the progress snapshot.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/ValueHelper.h"
#include "game/ads/FakeAdBridge.h"
#include "rewards/OutlineRewardDialog.h"
#include "rewards/Tasks.h"
#include "sdk/native/NativePlugins.h"
#include "session/GameManager.h"
#include "session/records/PlayerData.h"
#include "session/time/TimeUtil.h"
#include "support/MainSceneFixture.h"

using session::CounterInfo;
using session::GameController;
using session::GameManager;
using session::PlayerData;
using session::ProgressToServerSave;
using session::TimeUtil;

using core::Const;
using core::NumFormatUtil;
using core::TaskType;
using core::UserInfo;
using core::ValueHelper;

using rewards::OutlineRewardDialog;
using rewards::TaskDialog;

using ADBridge::RewardVideoNotify;

namespace {

using BaseFramework::DialogManager;
using engine::DateTime;
using engine::DateTimeKind;

// The result of FromParts is dereferenced unchecked, so the parts must form a real date and time.
DateTime Local(int y, int mo, int d, int h, int mi, int s) {
    return *DateTime::FromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

// Signed: positive when a is later than b, with fractions of a second kept.
double SecondsBetween(DateTime a, DateTime b) {
    return std::chrono::duration<double>(a - b).count();
}

// Handler object for the new-day event. It is registered by address, so it must stay in place
// until it is removed.
struct DayEvents {
    int count = 0;
    void On() { ++count; }
};

// ---- the offline reward -----------------------------------------------------------------------

/// The main scene started with network time `now` and the player away since `lastQuit`
/// (nullopt: never left, a first start).
class OfflineRewardTest : public gametest::MainSceneFixture {
  protected:
    // The longest absence used here, 3 hours, begins at 12:00 on the same date, so no midnight
    // falls inside it.
    DateTime now = Local(2026, 12, 17, 15, 0, 0);
    // The default hour applies to the scene start made by SetUp; Start replaces it for the test's
    // own starts.
    std::optional<double> awaySeconds = 3600;
    bool guideFinished = true;

    // The records must be in place before the scene loads, because its start compares the time of
    // leaving with the network time.
    void BeforeSceneLoad() override { Arrange(); }
    void Arrange() {
        // Step 6 counts as a finished guide; at step 0 no offer is made, however long the absence.
        PlayerData::counterInfo().userGuideStep = guideFinished ? 6 : 0;
        // 600 seconds away gives 14:50:00. MinValue stands for a player who has not left yet.
        PlayerData::timeInfo().lastQuitNetTime =
            awaySeconds ? now.AddSeconds(-*awaySeconds) : DateTime::MinValue();
        // Set back to `now` at each start, so time that an earlier start let pass does not
        // lengthen the absence.
        TimeUtil::SetNetTime(now);
    }
    /// The main scene starts (again) after `away` seconds away.
    void Start(std::optional<double> away, bool guide = true) {
        // The members go first, because Arrange reads them.
        awaySeconds = away;
        guideFinished = guide;
        Arrange();
        app.scenes().LoadScene("Main");
        app.Frames(3);
    }
    // The manager is asked for the dialog only while it is showing, so nullptr means that no offer
    // is on screen.
    OutlineRewardDialog* Dialog() {
        return DialogManager::IsDialogShowing<OutlineRewardDialog>()
                   ? DialogManager::GetDialog<OutlineRewardDialog>()
                   : nullptr;
    }
    // The default hour away can open an offer in the first start. It is closed here so that an
    // offer found later belongs to the test's own start.
    void SetUp() override {
        MainSceneFixture::SetUp();  // the first start of the scene: whatever it found
        DialogManager::Close<OutlineRewardDialog>();
        app.Frames(2);
    }
};

// The offer is made from 5 minutes on and stops growing at 120. Three hours are 180 minutes but
// pay 120, which is 7200 seconds of income, while 4 min 59 s pays nothing at all.
TEST_F(OfflineRewardTest, TheTimeAwayPaysWholeMinutesOfIncomeFromFiveUpToTwoHours) {
    struct Case {
        const char* what;
        std::optional<double> away;
        bool guide;
        int minutes;  // 0: no dialog
    };
    const Case cases[] = {
        {"first start", std::nullopt, true, 0},
        {"4 min 59 s", 4 * 60 + 59, true, 0},
        {"5 min", 5 * 60, true, 5},
        {"3 hours", 3 * 3600, true, 120},
        {"guide not finished", 3 * 3600, false, 0},
    };
    // The cases share one app, and each reloads the scene through Start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.away, c.guide);
        OutlineRewardDialog* dialog = Dialog();
        // Checks both directions: a missing offer fails a paying case, and an unexpected offer
        // fails a case with 0 minutes.
        ASSERT_EQ(dialog != nullptr, c.minutes > 0);
        if (dialog) {
            // The income rate is read from the game, so the expected sum follows the balance
            // tables. For 5 minutes it is the rate times 300.
            const double expected = ValueHelper::earnMoneyPerSecond() * c.minutes * 60;
            EXPECT_DOUBLE_EQ(dialog->coins, expected);
            EXPECT_EQ(dialog->titleText->text(),
                      "+" + NumFormatUtil::BigNumToString(expected) + "铜钱");
            // Without this the next case would find the offer of this one.
            DialogManager::Close<OutlineRewardDialog>();
            app.Frames(2);
        }
        // Every check moves the time of leaving to now.
        EXPECT_LT(SecondsBetween(PlayerData::timeInfo().lastQuitNetTime, now), 1.0);
        // Holds for the cases without an offer too: the check counts as finished even when it pays
        // nothing.
        EXPECT_TRUE(GameController::isCheckOutLineRewardFinish());
    }
}

TEST_F(OfflineRewardTest, ClosingPaysTheShownAmountOnceAndCountsARefusal) {
    Start(600);
    OutlineRewardDialog* dialog = Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->videoBtn->interactable());  // no video can be shown
    // Read before the tap, since the dialog is gone afterwards.
    const double shown = dialog->coins;
    UserInfo& user = PlayerData::userInfo();
    const double before = user.coin;
    // Starting at 1, the refusal gives 2, still below the fifth one that shows an ad and puts the
    // count back to 0.
    PlayerData::counterInfo().SetRefuseRewardTime(1);
    Tap(CenterOf(dialog->closeBtn.Get()));
    app.Frames(3);
    EXPECT_FALSE(Dialog());
    EXPECT_DOUBLE_EQ(user.coin, before + shown);
    EXPECT_EQ(PlayerData::counterInfo().refuseRewardTime(), 2);
    // Today's login task is unclaimed: the task dialog follows.
    EXPECT_TRUE(DialogManager::IsDialogShowing<TaskDialog>());
}

// The bridge is installed and ready before Start, so the video button can be pressed as soon as
// the offer opens.
TEST_F(OfflineRewardTest, AWatchedVideoTriplesThePaymentButNotTheTitle) {
    auto ads = adtest::FakeAdBridge::Install();
    ads->rewardReady = true;
    // A reference, so the callbacks that the tap stores in the bridge are visible through it
    // later.
    const RewardVideoNotify& video = ads->video;
    // With the login task claimed, no task dialog follows the closed offer.
    PlayerData::taskInfo().GetDailyTask(TaskType::DailyLogin).isReceived = true;
    Start(600);
    OutlineRewardDialog* dialog = Dialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->videoBtn->interactable());
    const std::string title = dialog->titleText->text();
    const double shown = dialog->coins;
    UserInfo& user = PlayerData::userInfo();
    const double before = user.coin;
    const int watched = PlayerData::taskInfo().GetDailyTask(TaskType::ShowOutlineVideo).currentTime;
    // From 3, a refusal would give 4 and no change would leave 3, so the 0 below can come only
    // from a reset.
    PlayerData::counterInfo().SetRefuseRewardTime(3);
    Tap(CenterOf(dialog->videoBtn.Get()));
    ASSERT_TRUE(video.onAdReward && video.onAdClose);
    // The reward arrives while the offer is still open, which lets the title be checked before the
    // close ends the dialog.
    video.onAdReward();
    EXPECT_EQ(dialog->titleText->text(), title);
    video.onAdClose();
    app.Frames(3);
    EXPECT_FALSE(Dialog());
    // Ten minutes away are shown, and thirty minutes of income are paid.
    EXPECT_DOUBLE_EQ(user.coin, before + 3 * shown);
    EXPECT_EQ(PlayerData::counterInfo().refuseRewardTime(), 0);
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::ShowOutlineVideo).currentTime,
              watched + 1);
    EXPECT_FALSE(DialogManager::IsDialogShowing<TaskDialog>());  // the login task is claimed
}

// The start without an absence makes no offer, so the one found at the end must come from the
// pause.
TEST_F(OfflineRewardTest, APauseRecordsTheTimeOfLeavingAndTheResumePaysForIt) {
    Start(std::nullopt);
    ASSERT_FALSE(Dialog());
    // Lets 100 s pass first, so that the time recorded by the pause can be told from the time of
    // the start.
    app.clock().AdvanceReal(100);
    app.SetPaused(true);
    const DateTime left = PlayerData::timeInfo().lastQuitNetTime;
    EXPECT_NEAR(SecondsBetween(left, now), 100, 1);
    app.clock().AdvanceReal(10 * 60);  // ten minutes in the background
    app.SetPaused(false);
    app.Frames(2);
    ASSERT_TRUE(Dialog());
    EXPECT_DOUBLE_EQ(Dialog()->coins, ValueHelper::earnMoneyPerSecond() * 10 * 60);
}

// Left with the offer open and back seven minutes later: the check adds the new absence to the
// open offer, and closing pays both absences once.
TEST_F(OfflineRewardTest, AReturnWithTheOfferStillOpenAddsTheNewAbsenceToIt) {
    Start(8 * 60);
    ASSERT_TRUE(Dialog());
    const double perMinute = ValueHelper::earnMoneyPerSecond() * 60;
    // With no income each sum below would be 0 and the comparisons would prove nothing.
    ASSERT_GT(perMinute, 0);
    EXPECT_DOUBLE_EQ(Dialog()->coins, 8 * perMinute);

    app.SetPaused(true);
    app.clock().AdvanceReal(7 * 60);
    app.SetPaused(false);
    app.Frames(2);
    OutlineRewardDialog* dialog = Dialog();
    ASSERT_TRUE(dialog);
    // 8 minutes from the start plus 7 from the pause.
    EXPECT_DOUBLE_EQ(dialog->coins, 15 * perMinute);
    EXPECT_EQ(dialog->titleText->text(),
              "+" + NumFormatUtil::BigNumToString(15 * perMinute) + "铜钱");

    UserInfo& user = PlayerData::userInfo();
    const double before = user.coin;
    Tap(CenterOf(dialog->closeBtn.Get()));
    app.Frames(3);
    EXPECT_FALSE(Dialog());
    EXPECT_DOUBLE_EQ(user.coin, before + 15 * perMinute);
}

// ---- the day ------------------------------------------------------------------------------------

class NewDayTest : public gametest::MainSceneFixture {
  protected:
    DayEvents days;
    // Registered after the scene has started, so an event raised during that start is not counted.
    void SetUp() override {
        MainSceneFixture::SetUp();
        BaseFramework::EventManager::AddEvent(Const::EventKey::ON_CHANGE_NEWDAY, &days,
                                              &DayEvents::On);
    }
    // The handler holds the address of a fixture member and must be removed before the fixture is
    // destroyed.
    void TearDown() override {
        BaseFramework::EventManager::RemoveEvent(Const::EventKey::ON_CHANGE_NEWDAY, &days,
                                                 &DayEvents::On);
    }
};

TEST_F(NewDayTest, At235940TheCheckRunsEveryTwoSecondsAndTheDayChangesOnce) {
    // A login on the same date, so the first CheckTime finds no new day and only sets the next
    // midnight and the short gap.
    PlayerData::timeInfo().lastLoginNetTime = Local(2026, 12, 17, 8, 0, 0);
    CounterInfo& counter = PlayerData::counterInfo();
    counter.bubbleProductToday = 120;
    counter.buyCmashToday = 2;
    // Not a daily counter: it must still be 3 after the change of day.
    counter.freeSmashCount = 3;
    PlayerData::taskInfo().GetDailyTask(TaskType::MergeItem).currentTime = 9;
    TimeUtil::SetNetTime(Local(2026, 12, 17, 23, 59, 40));
    GameManager* manager = GameManager::instance();
    ASSERT_TRUE(manager);
    manager->CheckTime();
    EXPECT_EQ(days.count, 0);  // the same day
    EXPECT_EQ(manager->nextDay(), Local(2026, 12, 18, 0, 0, 0));
    EXPECT_EQ(manager->gapTime(), GameManager::kGapLastSeconds);
    app.Advance(19);  // 23:59:59
    EXPECT_EQ(days.count, 0);
    EXPECT_EQ(manager->gapTime(), GameManager::kGapLastSeconds);
    // 23:59:59 plus 2.5 s is 00:00:01.5, so a check that runs every 2 s has fallen at or after
    // midnight.
    app.Advance(2.5);  // the first check at or after midnight
    EXPECT_EQ(days.count, 1);
    // The next midnight is now a whole day off, so the short gap is given up.
    EXPECT_EQ(manager->gapTime(), GameManager::kGapDay);
    EXPECT_EQ(manager->nextDay(), Local(2026, 12, 19, 0, 0, 0));
    EXPECT_EQ(counter.bubbleProductToday, 0);
    EXPECT_EQ(counter.buyCmashToday, 0);
    EXPECT_EQ(counter.freeSmashCount, 3);
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::MergeItem).currentTime, 0);
    // The refresh counts the login for the new day, so this task stands at 1 while the others
    // restart at 0.
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::DailyLogin).currentTime, 1);
    app.Advance(300);
    EXPECT_EQ(days.count, 1);
}

// Only 11 hours lie between the two times, yet the date differs: the check goes by calendar day
// and not by 24 hours passed.
TEST_F(NewDayTest, TheCheckAtLoginRefreshesOnANewDayOnly) {
    PlayerData::timeInfo().lastLoginNetTime = Local(2026, 12, 16, 22, 0, 0);
    TimeUtil::SetNetTime(Local(2026, 12, 17, 9, 0, 0));
    GameManager* manager = GameManager::instance();
    manager->CheckTime();
    EXPECT_EQ(days.count, 1);
    EXPECT_LT(SecondsBetween(PlayerData::timeInfo().lastLoginNetTime, Local(2026, 12, 17, 9, 0, 0)),
              1.0);
    manager->CheckTime();  // the same day again: nothing, and one routine only
    EXPECT_EQ(days.count, 1);
    EXPECT_EQ(manager->gapTime(), GameManager::kGapDay);
}

TEST(ProgressSnapshotTest, TheSnapshotCarriesTheWholeWalletAndTheVersion) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    sdk::RegisterNativePlugins();
    PlayerData::userInfo().diamond = 42;
    auto doc = engine::json::Parse(ProgressToServerSave::GetCurrentJson());
    ASSERT_TRUE(doc);
    std::vector<std::string> keys, userKeys;
    for (auto it = doc->begin(); it != doc->end(); ++it) keys.push_back(it.key());
    for (auto it = (*doc)["userInfo"].begin(); it != (*doc)["userInfo"].end(); ++it)
        userKeys.push_back(it.key());
    // Compared as whole lists, so a missing, additional or reordered key fails the test.
    EXPECT_EQ(keys, (std::vector<std::string>{"userInfo", "appVersion"}));
    EXPECT_EQ(userKeys,
              (std::vector<std::string>{"level", "experience", "coin", "diamond", "redEnvelope",
                                        "stationLv", "eggBuyCount", "maxEggLv"}));
    EXPECT_EQ((*doc)["userInfo"]["diamond"], 42);
    EXPECT_EQ((*doc)["appVersion"], EGGIDLE_VERSION_CODE);
}

}  // namespace
