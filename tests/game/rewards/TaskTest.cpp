// The task button's badge, the task dialog's two lists and their rows, and claiming through the
// prize window.

#include <gtest/gtest.h>

#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "engine/ui/Graphic.h"
#include "game/rewards/RewardFixture.h"
#include "rewards/Tasks.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"

using session::PlayerData;
using session::PlayerPrefsUtil;
using session::TaskInfo;

using core::ConfigManager;
using core::Const;
using core::TaskType;

using rewards::AchieveTaskContent;
using rewards::DailyTaskContent;
using rewards::PrizeMoneyDialog;
using rewards::TaskButton;
using rewards::TaskDialog;
using rewards::TaskItem;
using rewards::TaskListContent;

using BaseFramework::EventManager;

namespace {

// Checks that the badge, the two task lists and the saved data agree with the task records in
// PlayerData. Tests write progress straight into those records, then open the dialog or raise an
// event so that the screen catches up, and read the rows back from the scene in display order. A
// claim runs from the row's button to the record, which is marked and saved, and on to the prize
// window, which pays. Daily tasks and achievements keep separate records even for the same task
// type, so one can be reset or claimed without the other.
class TaskTest : public rewardtest::RewardFixture {
  protected:
    TaskButton* button() {
        auto* go = engine::GameObject::Find("TaskButton");
        return go ? go->GetComponent<TaskButton>() : nullptr;
    }
    TaskDialog* Open() {
        Tap(button());
        app.Frames(2);
        return Dialog<TaskDialog>();
    }
    // Returns a reference to the live record, so an assignment through it changes the player's
    // real progress but does not by itself refresh anything on screen.
    static TaskInfo::TaskRecord& Daily(TaskType t) {
        return PlayerData::taskInfo().GetDailyTask(t);
    }
    static int Need(TaskType t) { return ConfigManager::GetTaskCell(t)->needTime; }
    /// The rows of a list in the order they are shown.
    static std::vector<TaskItem*> Rows(TaskListContent* list) {
        std::vector<TaskItem*> rows;
        auto& parent = list->content->transform();
        // Child order is display order. Rows on their way to destruction can still hang under the
        // parent after a rebuild, so they are skipped; otherwise old and new rows would both be
        // counted.
        for (size_t i = 0; i < parent.childCount(); ++i)
            if (auto* item = parent.GetChild(i)->gameObject()->GetComponent<TaskItem>())
                if (!item->IsDestroying()) rows.push_back(item);
        return rows;
    }
    // Task types as plain numbers, so a whole order can be compared at once; 1 is the login task,
    // 2 merging and 3 balloons.
    static std::vector<int> Kinds(TaskListContent* list) {
        std::vector<int> kinds;
        for (TaskItem* row : Rows(list)) kinds.push_back(static_cast<int>(row->type()));
        return kinds;
    }
    static TaskItem* Row(TaskListContent* list, TaskType t) {
        for (TaskItem* row : Rows(list))
            if (row->type() == t) return row;
        return nullptr;
    }
    // Reads the badge's own switch, whatever the state of its parents.
    bool BadgeShown() { return button()->redPoint->activeSelf(); }
    std::string BadgeText() { return button()->redPointText->text(); }
};

TEST_F(TaskTest, TheBadgeCountsFinishedUnclaimedDailyTasksAndHidesAtZero) {
    auto& info = PlayerData::taskInfo();
    info.RefreshDailyTask();  // a new day: the login task at 1, the badge counts it
    EXPECT_TRUE(BadgeShown());
    EXPECT_EQ(BadgeText(), "1");

    // Merges count where they happen; reaching the target adds one to the badge.
    Daily(TaskType::MergeItem).currentTime = Need(TaskType::MergeItem) - 1;
    // Two equal items side by side: dragging the first onto the second makes the one merge that
    // lifts the count from one below the target to the target.
    SetBoard({1, 1});
    DragStation(0, 1);
    app.Advance(0.5);
    EXPECT_EQ(Daily(TaskType::MergeItem).currentTime, Need(TaskType::MergeItem));
    EXPECT_EQ(BadgeText(), "2");

    Daily(TaskType::MergeItem).isReceived = true;
    Daily(TaskType::DailyLogin).isReceived = true;
    // Marking the records as received raises no event, so the badge is told to count again; with
    // both finished tasks claimed it finds none.
    EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
    EXPECT_FALSE(BadgeShown());
}

TEST_F(TaskTest, ProgressShowsClampedToTheTargetAndOnlyAFinishedRowCanBeClaimed) {
    // The texts below are written for a target of 3; if the table changes, the test stops here
    // rather than at a puzzling text. Progress of 5 must then read 3/3 with a full bar.
    ASSERT_EQ(Need(TaskType::SmashEgg), 3);
    Daily(TaskType::SmashEgg).currentTime = 5;
    Daily(TaskType::OpenBalloon).currentTime = 2;
    TaskDialog* d = Open();
    ASSERT_TRUE(d);
    TaskItem* smash = Row(d->dailyTaskContent.Get(), TaskType::SmashEgg);
    ASSERT_TRUE(smash);
    EXPECT_EQ(smash->barText->text(), "3/3");
    EXPECT_FLOAT_EQ(smash->barImg->fillAmount(), 1.0f);
    EXPECT_EQ(smash->claimBtnText->text(), TaskItem::CLAIM);
    EXPECT_TRUE(smash->claimBtn->interactable());
    EXPECT_EQ(smash->titleText->text(), ConfigManager::GetTaskCell(TaskType::SmashEgg)->name);
    EXPECT_EQ(smash->rewardText->text(), "获得<color=red>30</color>金元宝");

    TaskItem* balloons = Row(d->dailyTaskContent.Get(), TaskType::OpenBalloon);
    ASSERT_TRUE(balloons);
    EXPECT_EQ(balloons->barText->text(), "2/10");
    EXPECT_FLOAT_EQ(balloons->barImg->fillAmount(), 0.2f);
    EXPECT_EQ(balloons->claimBtnText->text(), TaskItem::NOT_FINISHED);
    // Calls the handler directly, past the disabled button, so the row's own check for a finished
    // task is what is tested.
    balloons->OnClaimClick();  // a click that reaches it anyway opens nothing
    app.Frames(2);
    EXPECT_FALSE(Showing<PrizeMoneyDialog>());

    TaskItem* merges = Row(d->dailyTaskContent.Get(), TaskType::MergeItem);
    ASSERT_TRUE(merges);
    // Large amounts are shortened: the reward of 20000 coins is shown as 20.00K, while the 30
    // above is written out.
    EXPECT_EQ(merges->rewardText->text(), "获得<color=red>20.00K</color>铜钱");
}

TEST_F(TaskTest, ClaimingPaysThroughThePrizeWindowSavesAndMovesTheDailyRowToTheEnd) {
    auto& user = PlayerData::userInfo();
    Daily(TaskType::MergeItem).currentTime = Need(TaskType::MergeItem);
    TaskDialog* d = Open();
    ASSERT_TRUE(d);
    DailyTaskContent* daily = d->dailyTaskContent.Get();
    EXPECT_EQ(Kinds(daily), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Taken before the tap, because the claim is measured over the whole way through the prize
    // window.
    const double coins = user.coin;
    TaskItem* merges = Row(daily, TaskType::MergeItem);
    Tap(merges->claimBtn.Get());
    app.Frames(2);

    EXPECT_TRUE(Daily(TaskType::MergeItem).isReceived);
    EXPECT_EQ(merges->claimBtnText->text(), TaskItem::CLAIMED);
    EXPECT_FALSE(merges->claimBtn->interactable());
    EXPECT_EQ(Kinds(daily), (std::vector<int>{1, 3, 4, 5, 6, 2}));
    // Parses the stored text instead of asking the record, which shows that the claim was saved at
    // once and would survive a restart. The key "2" is the merge task's type.
    auto stored = engine::json::Parse(PlayerPrefsUtil::Load(TaskInfo::kKey, std::string()));
    ASSERT_TRUE(stored);
    EXPECT_TRUE((*stored)["_dailyTasks"]["2"]["isReceived"].get<bool>());

    PrizeMoneyDialog* prize = Dialog<PrizeMoneyDialog>();
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->from(), PrizeMoneyDialog::From::Task);
    WaitHoldBack();
    ClosePrize();
    EXPECT_DOUBLE_EQ(user.coin, coins + 20000);
    EXPECT_TRUE(requests.empty());  // a coin task does not ask the server

    // The claimed row stays at the end after a rebuild (a new dialog); a new day resets it.
    d->Close();
    app.Frames(2);
    // Set in the record without a click, so the order below can come only from the rebuild:
    // unclaimed tasks first, then claimed ones, each group by type.
    Daily(TaskType::OpenBalloon).isReceived = true;
    d = Open();
    ASSERT_TRUE(d);
    EXPECT_EQ(Kinds(d->dailyTaskContent.Get()), (std::vector<int>{1, 4, 5, 6, 2, 3}));
    // The records are reset before the event is raised, since the list rebuilds from whatever they
    // hold at that moment.
    PlayerData::taskInfo().RefreshDailyTask();
    EventManager::InvokeEvent(Const::EventKey::ON_CHANGE_NEWDAY);
    app.Frames(2);
    EXPECT_EQ(Kinds(d->dailyTaskContent.Get()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Row(d->dailyTaskContent.Get(), TaskType::DailyLogin)->claimBtnText->text(),
              TaskItem::CLAIM);
}

TEST_F(TaskTest, TheMergeAchievementCountsEveryDayAndAClaimedAchievementKeepsItsPlace) {
    auto& info = PlayerData::taskInfo();
    PlayerData::userInfo().maxEggLv = 5;  // no new level, no greeting over the task button
    SetBoard({1, 1});
    DragStation(0, 1);
    app.Advance(0.5);
    // A single merge counts in both records; the achievement's is looked at before and after the
    // new day to show that only the daily one is cleared.
    EXPECT_EQ(info.GetAchieveask(TaskType::MergeItem).currentTime, 1);
    info.RefreshDailyTask();  // a new day clears the daily count, not the achievement's
    EXPECT_EQ(Daily(TaskType::MergeItem).currentTime, 0);
    EXPECT_EQ(info.GetAchieveask(TaskType::MergeItem).currentTime, 1);

    info.GetAchieveask(TaskType::MergeItem).currentTime = Need(TaskType::MergeItem);
    TaskDialog* d = Open();
    ASSERT_TRUE(d);
    // The tab in force keeps its colours, the other is dimmed.
    auto colour = [](const engine::Handle<engine::ui::Button>& b) {
        return b->GetComponent<engine::ui::Image>()->color();
    };
    EXPECT_EQ(colour(d->dailyBtn), engine::Color::White());
    // Only a difference from white is required, so the exact shade of the dimmed tab may change
    // freely.
    EXPECT_NE(colour(d->achieveBtn), engine::Color::White());
    Tap(d->achieveBtn.Get());
    app.Frames(2);
    EXPECT_NE(colour(d->dailyBtn), engine::Color::White());
    EXPECT_EQ(colour(d->achieveBtn), engine::Color::White());
    AchieveTaskContent* achieve = d->achieveTaskContent.Get();
    ASSERT_TRUE(achieve->gameObject()->activeInHierarchy());
    EXPECT_FALSE(d->dailyTaskContent->gameObject()->activeInHierarchy());
    // The order before the claim, for comparison afterwards. It must not be empty, as two empty
    // lists would match and prove nothing.
    const std::vector<int> kinds = Kinds(achieve);
    ASSERT_FALSE(kinds.empty());
    TaskItem* row = Row(achieve, TaskType::MergeItem);
    ASSERT_TRUE(row);
    Tap(row->claimBtn.Get());
    app.Frames(2);
    EXPECT_TRUE(info.GetAchieveask(TaskType::MergeItem).isReceived);
    EXPECT_FALSE(Daily(TaskType::MergeItem).isReceived);  // the daily record is its own
    EXPECT_EQ(row->claimBtnText->text(), TaskItem::CLAIMED);
    // Unlike the daily list, this one does not move a claimed row to the end.
    EXPECT_EQ(Kinds(achieve), kinds);
    EXPECT_TRUE(Showing<PrizeMoneyDialog>());
}

}  // namespace
