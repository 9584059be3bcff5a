// The board and its stations played through the main scene: drags are real pointer gestures
// through the event system, time is the virtual clock.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/ValueHelper.h"
#include "core/shop/ShopDialog.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRuntime.h"
#include "game/ads/FakeAdBridge.h"
#include "support/MainSceneFixture.h"

using session::PlayerData;

using core::CoinType;
using core::ConfigManager;
using core::Const;
using core::Global;
using core::MergeEffect;
using core::NumFormatUtil;
using core::RecycleButton;
using core::ShopDialog;
using core::TaskType;
using core::UpwardCalls;
using core::ValueHelper;

using BaseFramework::EventManager;

namespace {

// Levels start at 1 and config rows at 0, hence the shift. The level must have a row, since the
// result is used without a null test.
double Profit(int lv) {
    return ConfigManager::GetUpGradeItemCall(lv - 1)->profit;
}

// Adds shortcuts to the main scene fixture. A station shows one level while the user record stores
// another copy, and the two can differ for a while: during a level-up animation, or when a bubble
// (level -1) is shown on a place stored as 0. Tests therefore check both sides.
class BoardTest : public gametest::MainSceneFixture {
  protected:
    // Step 6 counts as finished; at step 5 different eggs still refuse to swap.
    void FinishGuide() { PlayerData::counterInfo().userGuideStep = 6; }
    /// Lets the 0.3 s level-up animation finish.
    void SettleLevelUp() { app.Advance(0.5); }
    // Returns the live record by reference, so a test that needs an earlier state has to take a
    // copy.
    const std::vector<int32_t>& Stored() { return PlayerData::userInfo().stationLv; }
};

TEST_F(BoardTest, StartsFromTheStoredLevels) {
    EXPECT_EQ(Station(0)->lv(), 1);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(Station(i)->lv(), 0) << i;
    // Each station's index is its place among its siblings.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Station(i)->index(), i);
}

TEST_F(BoardTest, TwoEqualEggsMergeIntoTheNextLevelOnTheTarget) {
    // A highest level of 6 keeps the merged level 4 from being a new record, which would bring in
    // the dialog path tested further down.
    PlayerData::userInfo().maxEggLv = 6;
    SetBoard({3, 3});
    // The baseline must be taken after the board is set and before the drag. The merge then
    // changes income by one level 4 profit minus two level 3 profits.
    const double before = ValueHelper::RefreshAllEarns();
    int newLevels = 0;
    EventManager::AddEvent<int32_t>(
        Const::EventKey::ON_EGG_NEW_LEVEL,
        BaseFramework::EventHandler<int32_t>::Bind(this, __LINE__, [&](int32_t) { ++newLevels; }));
    double earn = -1;
    EventManager::AddEvent<double>(
        Const::EventKey::ON_EARN_CHANGE,
        BaseFramework::EventHandler<double>::Bind(this, __LINE__, [&](double e) { earn = e; }));

    DragStation(0, 1);
    EXPECT_EQ(Station(0)->lv(), 0);
    EXPECT_EQ(Stored()[0], 0);
    // A reader that needs the true level during the animation has to use the stored value, because
    // the station's own level changes only after the 0.5 s wait below.
    EXPECT_EQ(Stored()[1], 4);  // stored at once, shown when the animation ends
    SettleLevelUp();
    EXPECT_EQ(Station(1)->lv(), 4);
    EXPECT_EQ(Station(1)->lvText->text(), "LV4");
    EXPECT_DOUBLE_EQ(earn - before, Profit(4) - 2 * Profit(3));
    EXPECT_EQ(newLevels, 0);
    EXPECT_EQ(PlayerData::userInfo().maxEggLv, 6);
    // One merge counts once towards the daily task, although two eggs took part.
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::MergeItem).currentTime, 1);
}

TEST_F(BoardTest, MergeEffectsRemoveThemselvesToWhereTheyCameFrom) {
    // The board's own effect hides after its time and stays in the scene for the next merge.
    PlayerData::userInfo().maxEggLv = 6;  // not a new level: the normal effect
    SetBoard({3, 3});
    MergeEffect* placed = board->effectMergeNormal.Get();
    ASSERT_NE(placed, nullptr);
    // The parent is remembered because returning the effect to a pool could move it elsewhere in
    // the scene; the later comparison shows it stayed put.
    engine::Transform* parent = placed->transform().parent();
    DragStation(0, 1);
    EXPECT_TRUE(placed->gameObject()->activeSelf());
    // 1.6 s is long enough for the effect to run out, both here and for the pooled one below.
    app.Advance(1.6);
    EXPECT_FALSE(placed->gameObject()->activeSelf());
    EXPECT_EQ(placed->transform().parent(), parent);
    EXPECT_FALSE(placed->isRecycled());

    // One handed out by the effects' pool goes back to it.
    auto tpl = engine::resources::Template::Parse(
        "Prefab/MergeEffect", R"({"name": "Fx", "components": [{"type": "MergeEffect"}]})");
    ASSERT_NE(tpl, nullptr);
    auto& pool = BaseFramework::MonoPool<MergeEffect>::instance();
    // Comes from the pool rather than from the scene, and that origin decides where the effect
    // goes when it ends: this one is marked recycled and becomes available again, the placed one
    // is merely deactivated.
    engine::Handle<MergeEffect> fx = pool.Pop(tpl);
    ASSERT_TRUE(fx);
    fx->ShowAt(Station(1)->rectTransform());
    app.Advance(1.6);
    EXPECT_TRUE(fx->isRecycled());
    // The cache is looked up under "MergeEffect", not under the object's name "Fx".
    EXPECT_EQ(pool.cachedCount("MergeEffect"), 1u);
}

TEST_F(BoardTest, DropsThatChangeNothing) {
    // With the guide finished, eggs of different levels may swap, so a drop that changes nothing
    // here is refused because of its target and not because of the guide.
    FinishGuide();
    SetBoard({2, 3});
    Station(2)->ShowBubble(CoinType::Money);
    struct Case {
        const char* what;
        int from;
        engine::Vec2 to;
    };
    const Case cases[] = {
        {"own station", 0, CenterOf(Station(0))},
        {"a bubble", 0, CenterOf(Station(2))},
        {"outside the board", 0, {360, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drag(CenterOf(Station(c.from)), c.to);
        SettleLevelUp();
        EXPECT_EQ(Station(0)->lv(), 2);
        EXPECT_EQ(Station(1)->lv(), 3);
        // The bubble must survive all three drags, including the one that ends on it.
        EXPECT_EQ(Station(2)->lv(), -1);
        EXPECT_EQ(Stored()[0], 2);
    }
    // The floating egg is hidden again and the picked-up egg no longer greyed.
    EXPECT_FALSE(board->mergeDragMoveImg->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Station(0)->mergeItemImg->color().a, 1.0f);
}

// Moving an egg to an empty place is treated as a swap with level 0, so it is held back by the
// same guide rule. Merging is not: other tests here merge without finishing the guide.
TEST_F(BoardTest, DifferentLevelsSwapOnlyOnceTheGuideIsFinished) {
    SetBoard({2, 3});
    for (int step : {0, 5}) {
        PlayerData::counterInfo().userGuideStep = step;
        DragStation(0, 1);
        DragStation(0, 5);  // an empty place
        EXPECT_EQ(Station(0)->lv(), 2) << step;
        EXPECT_EQ(Station(1)->lv(), 3) << step;
        EXPECT_EQ(Station(5)->lv(), 0) << step;
    }
    FinishGuide();
    // Taken before the swaps. Moving eggs around leaves the same set of levels on the board, so
    // the total income must come out equal at the end.
    const double earn = ValueHelper::RefreshAllEarns();
    DragStation(0, 1);
    EXPECT_EQ(Station(0)->lv(), 3);
    EXPECT_EQ(Station(1)->lv(), 2);
    DragStation(1, 5);
    EXPECT_EQ(Station(1)->lv(), 0);
    EXPECT_EQ(Station(5)->lv(), 2);
    // Places 0 and 1 go from 2, 3 to 3, 2, and then the 2 moves on from place 1 to place 5.
    EXPECT_EQ(Stored(), (std::vector<int32_t>{3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(ValueHelper::RefreshAllEarns(), earn);
}

TEST_F(BoardTest, TheLevelBelowTheTablesLastRowNoLongerMerges) {
    // The count comes from the loaded table, so the test follows it when rows are added. With 51
    // rows, for example, two eggs of level 50 stay as they are and two of level 49 become a 50.
    const int rows = ConfigManager::upGradeItemCellCount();
    PlayerData::userInfo().maxEggLv = rows - 1;
    SetBoard({rows - 1, rows - 1, rows - 2, rows - 2});
    DragStation(0, 1);
    SettleLevelUp();
    EXPECT_EQ(Station(0)->lv(), rows - 1);
    EXPECT_EQ(Station(1)->lv(), rows - 1);
    DragStation(2, 3);
    SettleLevelUp();
    EXPECT_EQ(Station(3)->lv(), rows - 1);
}

TEST_F(BoardTest, ANewHighestLevelOpensTheNewLevelDialogOrTheGuideStep) {
    auto& hooks = UpwardCalls::Current();
    int dialogs = 0, offers = 0;
    std::vector<int> guideSteps;
    hooks.openNewLevelDialog = [&] { ++dialogs; };
    hooks.openFreeUpgrade = [&](int, int) { ++offers; };
    // A reward video is ready, so the zero offers expected at the end come from the new-level path
    // and not from a lack of videos.
    adtest::FakeAdBridge::Install()->rewardReady = true;
    hooks.showGuideStep = [&](int s) { guideSteps.push_back(s); };
    std::vector<int32_t> raised;
    EventManager::AddEvent<int32_t>(Const::EventKey::ON_EGG_NEW_LEVEL,
                                    BaseFramework::EventHandler<int32_t>::Bind(
                                        this, __LINE__, [&](int32_t lv) { raised.push_back(lv); }));

    FinishGuide();
    // Merging 3 and 3 gives 4, one above the stored highest, which makes it a new level.
    PlayerData::userInfo().maxEggLv = 3;
    SetBoard({3, 3});
    DragStation(0, 1);
    EXPECT_EQ(PlayerData::userInfo().maxEggLv, 4);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(raised, std::vector<int32_t>{4});

    // During guide step 2 the guide goes on to step 3 instead of the dialog.
    PlayerData::counterInfo().userGuideStep = 2;
    // The first merge is still animating at this point. It has to finish before the board is set
    // again, or its ending could write over the new levels.
    SettleLevelUp();
    SetBoard({4, 4});
    DragStation(0, 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(guideSteps, std::vector<int>{3});
    // The event is raised on both paths; the guide step replaces the dialog and nothing else.
    EXPECT_EQ(raised, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(offers, 0);
}

// The offer depends on the level just made, not on the two eggs used. With a highest level of 10,
// levels 6 to 8 qualify, while 5 is too far below and 9 too close.
TEST_F(BoardTest, TheFreeUpgradeComesOnlyTwoToFourLevelsBelowTheHighest) {
    auto& hooks = UpwardCalls::Current();
    std::map<int, int> offers;
    hooks.openFreeUpgrade = [&](int index, int lv) {
        // The offer names the place where the merged egg lands, here the target at index 1.
        EXPECT_EQ(index, 1);
        ++offers[lv];
    };
    auto ads = adtest::FakeAdBridge::Install();
    ads->rewardReady = true;
    PlayerData::userInfo().maxEggLv = 10;
    // 60 tries per level: with a chance of 0.2 each, no offer at all is a 1 in 650 000 event.
    for (int made = 5; made <= 9; ++made) {
        for (int i = 0; i < 60; ++i) {
            // Two eggs of level made - 1 produce level made. The board is set anew for each try
            // because the previous one used up the pair.
            SetBoard({made - 1, made - 1});
            // Calls the drop handler directly, so hundreds of tries need no pointer gestures or
            // frames.
            board->OnMergeItemDragEnd(Station(0), Station(1)->gameObject());
        }
    }
    EXPECT_EQ(offers.count(5), 0u);
    EXPECT_EQ(offers.count(9), 0u);
    for (int lv : {6, 7, 8}) {
        EXPECT_GT(offers[lv], 0) << lv;
        // About 12 of the 60 tries are expected to make an offer; the bound of 40 catches an offer
        // that comes nearly every time.
        EXPECT_LT(offers[lv], 40) << lv;
    }
    // Without a reward video to show there is no offer.
    ads->rewardReady = false;
    offers.clear();
    for (int i = 0; i < 60; ++i) {
        // Makes level 7, which did bring offers above, so the video is the one thing that differs.
        SetBoard({6, 6});
        board->OnMergeItemDragEnd(Station(0), Station(1)->gameObject());
    }
    EXPECT_TRUE(offers.empty());
}

TEST_F(BoardTest, BoughtEggsGoToTheLowestEmptyPlace) {
    SetBoard({1, 0, 2, 0});
    board->OnMergeItemBuy(3);
    EXPECT_EQ(Station(1)->lv(), 3);
    EXPECT_EQ(Stored()[1], 3);
    board->OnMergeItemBuy(1);
    EXPECT_EQ(Station(3)->lv(), 1);
    // Places 1 and 3 are already filled, so these eight purchases take places 4 to 11.
    for (int i = 4; i < 12; ++i) board->OnMergeItemBuy(1);
    EXPECT_FALSE(board->HasEmptyStation());
    // A copy, since comparing the live record with itself would pass whatever the next call did.
    const auto full = Stored();
    board->OnMergeItemBuy(5);  // silently nothing
    EXPECT_EQ(Stored(), full);
}

TEST_F(BoardTest, BubblesComeOnlyOnEmptyPlacesAtMostFourAPass) {
    FinishGuide();
    // Leaves nine places free, more than the four bubbles one pass may add, so the limit is what
    // stops it and not the lack of room.
    SetBoard({1, 2, 3});
    board->BubbleProduct(Const::Value::BUBBLE_PRODUCT_MAXCOUNT);
    int bubbles = 0;
    for (int i = 0; i < 12; ++i) {
        if (Station(i)->lv() == -1) ++bubbles;
        if (i < 3) {
            EXPECT_GT(Station(i)->lv(), 0);
        }
    }
    EXPECT_EQ(bubbles, 4);
    // No bubble is stored: the places read as empty.
    for (int i = 3; i < 12; ++i) EXPECT_EQ(Stored()[static_cast<size_t>(i)], 0);

    // While any bubble is unopened a production pass adds none.
    app.Advance(Const::Value::BUBBLE_PRODUCT_INTERVAL + 1.0);
    // Adds 1 for each place that shows a bubble, as the comparison yields 0 or 1.
    int after = 0;
    for (int i = 0; i < 12; ++i) after += Station(i)->lv() == -1;
    EXPECT_EQ(after, 4);
}

TEST_F(BoardTest, TheDailyEstimateAllowsOneDiamondBubbleAt490) {
    FinishGuide();
    PlayerData::counterInfo().bubbleProductToday = 490;
    int passesWithDiamond = 0;
    for (int pass = 0; pass < 40; ++pass) {
        // Clearing the board removes the bubbles of the last pass; unopened ones would keep the
        // places taken.
        SetBoard({});
        board->BubbleProduct(12);
        int diamonds = 0;
        for (int i = 0; i < 12; ++i)
            diamonds += Station(i)->bubbleRewardType() == CoinType::Diamond;
        // Checked pass by pass, because the sum over 40 passes may well exceed one. The sum only
        // has to show that diamonds are possible at 490.
        ASSERT_LE(diamonds, 1) << pass;
        passesWithDiamond += diamonds;
    }
    EXPECT_GT(passesWithDiamond, 0);
    // Showing bubbles leaves the day's count alone, so each of the 40 passes starts from the same
    // 490.
    EXPECT_EQ(PlayerData::counterInfo().bubbleProductToday, 490);  // only opening counts
}

TEST_F(BoardTest, ProductionNeedsTheGuideAndStopsForGoodAtTheDailyCap) {
    SetBoard({1});
    app.Advance(61);
    for (int i = 0; i < 12; ++i) EXPECT_NE(Station(i)->lv(), -1);  // guide unfinished

    FinishGuide();
    // Reaching the cap ends production for the life of this board. The count is put back to 0
    // afterwards to show that the board does not look at it again.
    PlayerData::counterInfo().bubbleProductToday = Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND;
    app.Advance(61);
    PlayerData::counterInfo().bubbleProductToday = 0;  // a new day does not restart it
    app.Advance(121);
    for (int i = 0; i < 12; ++i) EXPECT_NE(Station(i)->lv(), -1);
}

TEST_F(BoardTest, OpeningABubbleEmptiesThePlaceBeforeThePrizeOpens) {
    auto& hooks = UpwardCalls::Current();
    // 99 is a level no egg here has, so the check for 0 also fails if the hook is not called at
    // all.
    int levelWhenOpened = 99;
    bool diamond = false;
    hooks.openBubblePrize = [&](bool d) {
        // Reads the station from inside the hook, which is the only moment that shows the order:
        // the place must already be empty when the prize opens.
        levelWhenOpened = Station(4)->lv();
        diamond = d;
    };
    SetBoard({1});
    Station(4)->ShowBubble(CoinType::Diamond);
    Tap(CenterOf(Station(4)));
    EXPECT_EQ(levelWhenOpened, 0);
    EXPECT_TRUE(diamond);
    EXPECT_FALSE(Station(4)->bubbleBtn->gameObject()->activeSelf());
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::OpenBalloon).currentTime, 1);
    board->OnMergeItemBuy(2);
    // The purchase takes place 1, the lowest free one, and not the place the bubble has just left.
    EXPECT_EQ(Station(1)->lv(), 2);
}

TEST_F(BoardTest, StationsPayEveryTenSecondsAndTwiceAsOftenWithSpeedUp) {
    SetBoard({3});
    auto& user = PlayerData::userInfo();
    // A cycle pays ten seconds of profit at once.
    const double pay = Profit(3) * 10;
    const double start = user.coin;
    // Stops just short of the cycle's end; the next 0.2 s carries it across.
    app.Advance(9.9);
    EXPECT_DOUBLE_EQ(user.coin, start);
    app.Advance(0.2);
    EXPECT_DOUBLE_EQ(user.coin, start + pay);
    EXPECT_TRUE(Station(0)->earnText->gameObject()->activeSelf());
    EXPECT_EQ(Station(0)->earnText->text(), "+" + NumFormatUtil::BigNumToString(pay));
    // The earning label has gone again by about 0.7 s after the payment.
    app.Advance(0.6);
    EXPECT_FALSE(Station(0)->earnText->gameObject()->activeSelf());
    // The earning is per-frame work: a window at rest sleeps no longer than until it is due.
    EXPECT_LE(app.IdleFor(), 10 - Station(0)->curTime() + 1e-3);

    Global::SetSpeedUp(true);
    app.Step();
    // At double speed the remaining part of the cycle takes half the real time, so the allowed
    // sleep is halved too.
    EXPECT_LE(app.IdleFor(), (10 - Station(0)->curTime()) / 2 + 1e-3);
    const double fast = user.coin;
    // 5.1 s at double speed counts as 10.2 s. Added to the roughly 0.7 s already counted this
    // passes 10 but stays below 20, so exactly one payment is due.
    app.Advance(5.1);
    EXPECT_DOUBLE_EQ(user.coin, fast + pay);
    // Speed-up is set through a static call and not on the board, so the test switches it off
    // itself.
    Global::SetSpeedUp(false);
}

TEST_F(BoardTest, ACycleEndsWithTheFrameThatCrossesItAndItsExcessIsDropped) {
    // Long frames (a game back from a stall) show what 60 frames a second hide: the time past
    // the end of a cycle does not count towards the next one.
    SetBoard({3});
    auto& user = PlayerData::userInfo();
    const double pay = Profit(3) * 10;
    const double start = user.coin;
    app.Step(7);
    EXPECT_DOUBLE_EQ(user.coin, start);
    app.Step(7);  // 14 s: one cycle paid, the 4 s beyond it dropped
    EXPECT_DOUBLE_EQ(user.coin, start + pay);
    EXPECT_FLOAT_EQ(Station(0)->curTime(), 0);
    app.Step(7);  // 7 s into the new cycle (11 s had the excess been kept)
    EXPECT_DOUBLE_EQ(user.coin, start + pay);
    app.Step(7);
    // The second payment comes at 28 s of total time, since each cycle took two steps of 7 s.
    EXPECT_DOUBLE_EQ(user.coin, start + 2 * pay);
}

TEST_F(BoardTest, AnEmptyPlaceKeepsItsCountedTime) {
    SetBoard({2});
    app.Advance(6);
    // About 6 s are counted when the egg goes. The 30 s without an egg add nothing, so a new egg
    // needs only the remaining 4 s or so for its first payment.
    const float counted = Station(0)->curTime();
    Station(0)->SetLv(0);
    app.Advance(30);
    EXPECT_FLOAT_EQ(Station(0)->curTime(), counted);
    const double coin = PlayerData::userInfo().coin;
    Station(0)->SetLv(2);
    app.Advance(10.0 - counted + 0.1);
    EXPECT_DOUBLE_EQ(PlayerData::userInfo().coin, coin + Profit(2) * 10);
}

TEST_F(BoardTest, RecyclingPaysForLowerEggsAndRefusesTheHighest) {
    auto* recycle = BaseFramework::DataHub::Get<RecycleButton>();
    ASSERT_TRUE(recycle);
    auto& user = PlayerData::userInfo();
    // Makes the level 4 egg the highest and the level 2 egg a lower one, so one board covers both
    // the refusal and the sale.
    user.maxEggLv = 4;
    SetBoard({4, 2});
    const double coin = user.coin;

    Drag(CenterOf(Station(0)), CenterOf(recycle));
    EXPECT_EQ(Station(0)->lv(), 4);
    EXPECT_DOUBLE_EQ(user.coin, coin);
    auto* box = engine::GameObject::Find("MessageBox");
    ASSERT_TRUE(box);
    auto* toast =
        box->transform().Find("Panel/Text")->gameObject()->GetComponent<engine::ui::Text>();
    EXPECT_EQ(toast->text(), "不可回收当前最高等级的蛋");

    Drag(CenterOf(Station(1)), CenterOf(recycle));
    // Config row 1 belongs to level 2. The price must match the balance, the cleared place and the
    // message shown to the player.
    const double price = ConfigManager::GetUpGradeItemCall(1)->priceRecycle;
    EXPECT_EQ(Station(1)->lv(), 0);
    EXPECT_EQ(Stored()[1], 0);
    EXPECT_DOUBLE_EQ(user.coin, coin + price);
    auto* line = engine::GameObject::Find("GameMainUI");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetComponentInChildren<engine::ui::Text>()->text(),
              "回收了" + NumFormatUtil::BigNumToString(price) + "铜钱");
}

// What the player sees under the finger: the last graphic drawn there (back to front, the same
// walk the renderer and the hit test use), whether or not it takes the pointer.
engine::GameObject* FrontMostDrawnAt(engine::Vec2 p) {
    engine::GameObject* front = nullptr;
    engine::ui::Runtime().Walk([&](engine::ui::Graphic& g, const engine::ui::WalkState& st) {
        // The walk goes from back to front, so each later hit replaces the earlier one and the
        // last is what the player sees. Fully transparent graphics are skipped, as they may catch
        // the pointer without being visible. The result is null when nothing is drawn at the
        // point.
        if (st.alpha * g.color().a > 0 && g.HitTest(p)) front = g.gameObject();
    });
    return front;
}

// Accepts null so that a failure message can be built even when nothing was found.
std::string NameOf(engine::GameObject* go) {
    return go ? "in front: " + go->name() : "nothing drawn there";
}

TEST_F(BoardTest, TheDraggedEggIsInFrontOfEveryBottomButtonAndTheRecycleButtonShowsItsTake) {
    auto* recycle = BaseFramework::DataHub::Get<RecycleButton>();
    ASSERT_TRUE(recycle && board->mergeDragMoveImg);
    PlayerData::userInfo().maxEggLv = 2;
    SetBoard({1, 2});
    auto* dragged = board->mergeDragMoveImg->gameObject();
    auto& es = engine::input::EventSystem::Current();
    // Repeats the same position over four frames, giving the drag and the hover look time to
    // follow the pointer.
    auto moveTo = [&](engine::Vec2 to) {
        for (int i = 0; i < 4; ++i) {
            es.InjectPointerMove(to);
            app.Step();
        }
    };
    auto centreOf = [](const char* name) {
        auto* go = engine::GameObject::Find(name);
        // A plain expectation is used because the lambda returns a value, which a fatal assertion
        // does not allow. A missing object gives the zero point.
        EXPECT_TRUE(go) << name;
        return go ? engine::ui::RectTransform::Of(go)->WorldRect().center() : engine::Vec2{};
    };
    // Leaves the pointer pressed on return, so the caller can look at the button during the drag
    // and must end it with release. A fatal assertion inside leaves only this lambda, not the
    // whole test.
    auto holdOver = [&](int station, const char* button) {
        SCOPED_TRACE(button);
        const engine::Vec2 from = CenterOf(Station(station));
        es.InjectPointerMove(from);
        es.InjectPointerDown(from);
        app.Step();
        // Without this first move the press might still count as a tap and no egg would be lifted.
        moveTo(from + engine::Vec2{0, -40});  // past the drag threshold
        const engine::Vec2 over = centreOf(button);
        moveTo(over);
        ASSERT_TRUE(dragged->activeInHierarchy());
        EXPECT_EQ(FrontMostDrawnAt(over), dragged) << NameOf(FrontMostDrawnAt(over));
    };
    auto release = [&](engine::Vec2 at) {
        es.InjectPointerUp(at);
        app.Step();
    };

    // The lower egg over recycle: the button says it will take it; away from it, it does not.
    ASSERT_TRUE(recycle->takeGlow);
    // Level 1 is below the highest level 2, so the button offers to take it.
    holdOver(0, "RecycleButton");
    EXPECT_EQ(recycle->hover(), RecycleButton::Hover::WillTake);
    EXPECT_TRUE(recycle->takeGlow->activeSelf());
    for (const char* other : {"QuickBuyButton", "ShopButton"}) {
        SCOPED_TRACE(other);
        const engine::Vec2 over = centreOf(other);
        moveTo(over);
        EXPECT_EQ(FrontMostDrawnAt(over), dragged) << NameOf(FrontMostDrawnAt(over));
        EXPECT_EQ(recycle->hover(), RecycleButton::Hover::None);
        EXPECT_FALSE(recycle->takeGlow->activeSelf());
    }
    release(CenterOf(Station(0)));  // dropped back home: nothing changes
    EXPECT_FALSE(dragged->activeInHierarchy());
    EXPECT_EQ(Station(0)->lv(), 1);

    // The highest egg over recycle: the button shows it refuses; the drop clears the look.
    holdOver(1, "RecycleButton");
    EXPECT_EQ(recycle->hover(), RecycleButton::Hover::Refuses);
    release(CenterOf(recycle));
    EXPECT_EQ(recycle->hover(), RecycleButton::Hover::None);
    EXPECT_EQ(Station(1)->lv(), 2);
}

// A dialog that opens during a drag covers the dragged egg: the egg is lifted above the main
// screen only.
TEST_F(BoardTest, ADialogOpenedDuringADragStaysInFrontOfTheDraggedEgg) {
    auto* dragged = board->mergeDragMoveImg->gameObject();
    auto& es = engine::input::EventSystem::Current();
    // The fresh board already has an egg on place 0, so there is no need to set one up.
    const engine::Vec2 from = CenterOf(Station(0));
    const engine::Vec2 over = CenterOf(Station(4));
    es.InjectPointerMove(from);
    es.InjectPointerDown(from);
    app.Step();
    for (int i = 1; i <= 4; ++i) {
        // Moves in quarters of the way, with a frame for each, so that the gesture is seen as a
        // drag.
        es.InjectPointerMove(engine::Lerp(from, over, i / 4.0f));
        app.Step();
    }
    // Shows that the egg really was in front before the dialog opened; otherwise the later check
    // could pass without proving anything.
    ASSERT_EQ(FrontMostDrawnAt(over), dragged);
    // The pointer is still down here, so the drag goes on while the dialog comes up.
    ASSERT_TRUE(BaseFramework::DialogManager::Open<ShopDialog>());
    app.Frames(30);
    engine::GameObject* front = FrontMostDrawnAt(over);
    ASSERT_TRUE(front);
    EXPECT_NE(front, dragged);
    // The front graphic may be any child of the dialog, so the check looks upwards for the dialog
    // itself.
    EXPECT_TRUE(front->GetComponentInParent<ShopDialog>()) << front->name();
}

class BoardFromAShortRecord : public BoardTest {
    // Has to run before the scene loads, because the stations read the stored levels when they
    // start.
    void BeforeSceneLoad() override { PlayerData::userInfo().stationLv = {2, 0, 3}; }
};

TEST_F(BoardFromAShortRecord, MissingPlacesStartEmptyAndAreStored) {
    EXPECT_EQ(Station(2)->lv(), 3);
    ASSERT_EQ(Stored().size(), 12u);
    // The free places are 1, 3 and 4, in that order. The third egg goes to place 4, beyond the
    // three values in the record, so its value is kept only if the record was extended.
    board->OnMergeItemBuy(1);
    board->OnMergeItemBuy(1);
    board->OnMergeItemBuy(1);
    EXPECT_EQ(Stored()[4], 1);
}

}  // namespace
