/*
 * Drives the ad facade, the bridge below it and Loom against the desktop ad network, from the
 * first load through show, close and reward to the retry after an error. The network answers from
 * its own thread, so tests step frames until a journal entry or a ready ad turns up, and advance
 * the game clock for video lengths and delays. Journals record the order of callbacks, while the
 * network's counters tell how many loads were really sent. Settings, hidden ads and the network
 * itself have to be set before Init, which sends the first loads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AdFixture.h"
#include "_Base/events/EventManager.h"
#include "ads/AdPlacements.h"
#include "core/Const.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

using session::PlayerData;

using core::Const;
using core::TaskType;

using ADBridge::ADManager;
using ADBridge::GameAdID;
using ADBridge::StartAds;

using ADBridge::AdBridge;
using ADBridge::AdType;
using adtest::AdFixture;
using adtest::Journal;

namespace {

// Rewarded videos counted in today's task. The tests read it to tell a video that paid from one
// that was only shown.
int TaskCount() {
    return PlayerData::taskInfo().GetDailyTask(TaskType::ShowRewardVideo).currentTime;
}

}  // namespace

TEST_F(AdFixture, NothingShowsBeforeInitOrBeforeTheFirstVideoLoaded) {
    std::vector<std::string> heard;
    auto notify = Journal(heard, "caller");
    EXPECT_FALSE(ADManager::ShowAD(GameAdID::Reward(), notify));
    EXPECT_FALSE(ADManager::IsCanShowAD(GameAdID::Banner()));

    // Loads that never answer in time: the network is slow.
    sdk::AdNetworkSettings slow;
    // Equal bounds give every load the same long delay, so the three frames below end well before
    // an answer. This replaces the fixture's network, which answers at once.
    slow.minDelay = slow.maxDelay = 30;
    sdk::RegisterAdNetwork(slow);
    ADManager::Init("5000001", false);
    app.Frames(3);
    EXPECT_FALSE(ADManager::ShowAD(GameAdID::Reward(), notify));
    // A refused show calls nothing on the notifier: the returned false is all the caller gets.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Find(sdk::kVideoOverlay), nullptr);
    // The banner is "ready" without any load: the game never shows one.
    EXPECT_TRUE(ADManager::IsCanShowAD(GameAdID::Banner()));
}

TEST_F(AdFixture, InitTwiceDoesNothingTheSecondTime) {
    ADManager::Init("5000001", false);
    ASSERT_TRUE(AdBridge::IsInited());
    EXPECT_EQ(Loads(), 2);  // the reward video and the interstitial
    int calls = 0;
    // The bridge is already started, so this call neither runs its callback nor sends loads: the
    // count stays at 2.
    AdBridge::bridge()->Init("5000001", {}, false, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Loads(), 2);
    // The facade's own second start keeps the bridge it has.
    auto* bridge = AdBridge::bridge();
    StartAds();
    EXPECT_EQ(AdBridge::bridge(), bridge);
}

TEST_F(AdFixture, ACompletedVideoPaysAtItsCloseInTheDocumentedOrder) {
    std::vector<std::string> heard;
    ADManager::onRewardADChange().AddListener([&] { heard.push_back("change"); });
    BaseFramework::EventManager::AddEvent(
        Const::EventKey::CHECKOUT_TASK_REDPOINT,
        BaseFramework::EventHandler<void>::Bind(this, 1, [&] { heard.push_back("redpoint"); }));
    ADManager::Init("5000001", false);
    ASSERT_TRUE(WaitForVideo());
    // The listener was added before Init and may have heard changes while the video loaded.
    // Clearing makes the journal start at the show.
    heard.clear();

    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), Journal(heard, "caller")));
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"caller:show"});
    // The fixture's videos last 2 s, so 2.1 s reaches the end. Settle then gives the network's
    // thread real time to report it.
    app.Advance(2.1);  // the whole video
    Settle();
    // Completion is reported before the close but pays nothing yet.
    EXPECT_EQ(heard, std::vector<std::string>{"caller:show"});
    EXPECT_EQ(TaskCount(), 0);
    EXPECT_TRUE(RewardReady()) << "a shown video stays held until its close is handled";

    ASSERT_TRUE(PressClose());
    // One show and four entries from the close make five. Only these are compared, because the
    // next video's load may add another change afterwards.
    ASSERT_TRUE(Until([&] { return heard.size() >= 5; }));
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 5),
              (std::vector<std::string>{"caller:show", "caller:reward", "caller:close", "redpoint",
                                        "change"}));
    EXPECT_EQ(TaskCount(), 1);
    EXPECT_EQ(Find(sdk::kVideoOverlay), nullptr);
    // The next video is asked for at the close and held once it loaded.
    EXPECT_TRUE(Until(RewardReady));
    // The handler writes to this test's local journal, so it must be gone before the journal is.
    BaseFramework::EventManager::RemoveAllEvent();
}

TEST_F(AdFixture, AVideoClosedEarlySkipsAndPaysNothing) {
    ADManager::Init("5000001", false);
    ASSERT_TRUE(WaitForVideo());
    std::vector<std::string> heard;
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), Journal(heard, "caller")));
    // One second of a two-second video: the close comes before completion and so brings a skip in
    // place of the reward.
    app.Advance(1);
    ASSERT_TRUE(PressClose());
    ASSERT_TRUE(Until([&] { return heard.size() >= 3; }));
    // A reward arriving late would break the exact comparison below, so it is given time to show
    // up.
    Settle();
    EXPECT_EQ(heard, (std::vector<std::string>{"caller:show", "caller:skip", "caller:close"}));
    EXPECT_EQ(TaskCount(), 0);
}

TEST_F(AdFixture, ASecondShowReplacesTheFirstNotifier) {
    ADManager::Init("5000001", false);
    ASSERT_TRUE(WaitForVideo());
    std::vector<std::string> first, second;
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), Journal(first, "first")));
    // No frame runs between the two shows, so the first notifier is replaced before the show
    // report is delivered and hears nothing at all.
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), Journal(second, "second")));
    ASSERT_TRUE(Until([&] { return !second.empty(); }));
    ASSERT_TRUE(PressClose());
    ASSERT_TRUE(Until([&] { return second.size() >= 3; }));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<std::string>{"second:show", "second:skip", "second:close"}));
}

// The resume check closes a video whose close never came; when the network's close of the same
// video does come late, it is handled a second time: a second close (a skip) and a second request.
TEST_F(AdFixture, TheResumeCheckClosesAVideoAndALateNetworkCloseIsHandledAgain) {
    ADManager::Init("5000001", false);
    ASSERT_TRUE(WaitForVideo());
    std::vector<std::string> heard;
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), Journal(heard, "caller")));
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    // Init has already sent loads, so the requests made by each close are counted from here.
    const int loadsBefore = Loads();

    // Going to the background and coming back starts the resume check. A single frame is shorter
    // than its 0.1 s wait; the 0.12 s further down passes it.
    AdBridge::RaiseApplicationPause(true);
    AdBridge::RaiseApplicationPause(false);
    app.Step();
    EXPECT_EQ(heard.size(), 1u) << "the check waits 0.1 s";
    app.Advance(0.12);
    EXPECT_EQ(heard, (std::vector<std::string>{"caller:show", "caller:skip", "caller:close"}));
    EXPECT_EQ(Loads(), loadsBefore + 1);

    ASSERT_TRUE(PressClose());  // the network's own close arrives late
    ASSERT_TRUE(Until([&] { return heard.size() >= 5; }));
    // Longer than the usual wait, so that a third close, if there were one, would land in the
    // journal before it is compared.
    Settle(100);
    EXPECT_EQ(heard, (std::vector<std::string>{"caller:show", "caller:skip", "caller:close",
                                               "caller:skip", "caller:close"}));
    EXPECT_EQ(Loads(), loadsBefore + 2);
    // The facade handled two closes but the network made only one: the other came from the resume
    // check.
    EXPECT_EQ(sdk::AdNetworkCounters().closes.load(), 1);
    // The video loaded after the first close is still held: the late close forgot only its own.
    EXPECT_TRUE(Until(RewardReady));
}

// The banner (never shown by the game) follows the family's rule for load errors too.
TEST_F(AdFixture, ABannerLoadErrorIsReportedAndRetriedAfterThreeSeconds) {
    Network(1);  // every load fails
    // The mediation has to be chosen first, as Init throws without one.
    AdBridge::InitMediationType(ADBridge::MediationType::BuAd);
    AdBridge::Init("5000001", {}, false, {});  // no start-up requests: the banner's alone
    const ADBridge::AdUnit banner(AdType::Banner, "945000004");
    std::vector<std::string> heard;
    AdBridge::SetNotify(AdType::Banner, Journal(heard, "banner"));
    AdBridge::Request(banner);
    ASSERT_EQ(Loads(), 1);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(Until([&] { return static_cast<int>(heard.size()) == attempt; }));
        EXPECT_EQ(heard.back(), "banner:failed");
        // 2.8 s after the error is still too early for a retry; 0.3 s more makes 3.1 s and passes
        // the 3 s mark. On the first pass the loads thus go from 1 to 2.
        app.Advance(2.8);
        EXPECT_EQ(Loads(), attempt);
        app.Advance(0.3);
        EXPECT_EQ(Loads(), attempt + 1);
    }
}

TEST_F(AdFixture, ALoadErrorIsReportedNextFrameAndRetriedEveryThreeSeconds) {
    Network(1);                    // every load fails
    // Set before Init, this keeps the interstitial from being requested, so the load count below
    // is the reward video's own.
    ADManager::isHideAD() = true;  // the reward video's loads alone
    ADManager::Init("5000001", false);
    std::vector<std::string> heard;
    // Early enough to hear the first failure: no frame has run since Init, and load errors are
    // reported on a later one.
    ADManager::SetNotify(GameAdID::Reward(), Journal(heard, "caller"));
    ASSERT_EQ(Loads(), 1);
    // Retries run on the game clock: 3 s after each error, for ever.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(Until([&] { return static_cast<int>(heard.size()) == attempt; }));
        EXPECT_EQ(heard.back(), "caller:failed");
        app.Advance(2.8);
        EXPECT_EQ(Loads(), attempt);
        app.Advance(0.3);
        EXPECT_EQ(Loads(), attempt + 1);
    }
    EXPECT_FALSE(RewardReady());
}

TEST_F(AdFixture, TheLoginsRewardUnitIsTheOneTheFirstRequestUses) {
    // The configured unit is one the network refuses; the login names a good one.
    engine::Settings::Current().Set("ads.reward", "bad-id");
    GameAdID::SetReward("");
    EXPECT_EQ(GameAdID::Reward().id(), "bad-id") << "an empty login id keeps the setting";
    // Must come before Init, whose first request takes the unit that is set at that moment.
    GameAdID::SetReward("945000009");
    ADManager::Init("5000001", false);
    EXPECT_TRUE(Until(RewardReady));
    // One request with the refused id would have counted as a failure, so zero shows it was never
    // used.
    EXPECT_EQ(sdk::AdNetworkCounters().failures.load(), 0);
}

TEST_F(AdFixture, FeedAdsLoadOnTheFirstCloseAndShowAsACardInTheFrontDialog) {
    ADManager::Init("5000001", false);
    auto* back = engine::GameObject::Create("Back");
    // The card goes to the highest canvas that takes touches: the dialog at 10 beats this one at
    // 1, and Toasts at 100 is passed over for want of a graphic.
    back->AddComponent<engine::ui::Canvas>()->SetSortingOrder(1);
    auto* dialog = engine::GameObject::Create("Dialog");
    dialog->AddComponent<engine::ui::Canvas>()->SetSortingOrder(10);
    dialog->AddComponent<engine::ui::Image>();  // a dialog takes touches
    // A layer in front that takes none (toasts) is no place for the card.
    engine::GameObject::Create("Toasts")->AddComponent<engine::ui::Canvas>()->SetSortingOrder(100);
    app.Step();

    std::vector<std::string> heard;
    auto notify = Journal(heard, "feed");
    EXPECT_FALSE(ADManager::ShowAD(GameAdID::Feed(), notify)) << "no feed ad is loaded at start";
    const int loads = Loads();
    ADManager::CloseAD(GameAdID::Feed());  // with no ad: still asks for one
    EXPECT_EQ(Loads(), loads + 1);
    ASSERT_TRUE(Until([] { return ADManager::IsCanShowAD(GameAdID::Feed()); }));

    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Feed(), notify));
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"feed:show"});
    auto* card = dialog->transform().Find(sdk::kFeedCard);
    ASSERT_NE(card, nullptr) << "the card sits in the front-most canvas";
    // The card itself is the button, and pressing it reports a click without closing it.
    card->gameObject()->GetComponent<engine::ui::Button>()->Press();
    ASSERT_TRUE(Until([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard.back(), "feed:click");

    ADManager::CloseAD(GameAdID::Feed());
    app.Step();
    EXPECT_EQ(dialog->transform().Find(sdk::kFeedCard), nullptr);
    // Closing a feed ad also requests the next one, so a new card becomes ready without another
    // call.
    EXPECT_TRUE(Until([] { return ADManager::IsCanShowAD(GameAdID::Feed()); }));
}

TEST_F(AdFixture, AnInterstitialShowsOverEverythingWithoutAReward) {
    ADManager::Init("5000001", false);
    ASSERT_TRUE(Until([] { return ADManager::IsCanShowAD(GameAdID::Interstitial()); }));
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Interstitial(), nullptr));
    auto* overlay = Find(sdk::kFullScreenOverlay);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetComponent<engine::ui::Canvas>()->sortingOrder(),
              sdk::kOverlaySortingOrder);
    // The fixture's interstitials last 1 s. Once that has passed, the button's label reads as a
    // plain close.
    app.Advance(1.1);
    auto* label = overlay->transform().Find("Close/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->gameObject()->GetComponent<engine::ui::Text>()->text(), "关闭");
    ASSERT_TRUE(PressClose(sdk::kFullScreenOverlay));
    app.Step();
    EXPECT_EQ(Find(sdk::kFullScreenOverlay), nullptr);
    EXPECT_EQ(TaskCount(), 0);
}

TEST_F(AdFixture, HiddenAdsStillLetRewardVideosThrough) {
    ADManager::isHideAD() = true;
    ADManager::Init("5000001", false);
    // The single load is the reward video's; with ads shown, Init sends two.
    EXPECT_EQ(Loads(), 1) << "no interstitial is asked for";
    EXPECT_FALSE(ADManager::ShowAD(GameAdID::Interstitial(), nullptr));
    ASSERT_TRUE(WaitForVideo());
    EXPECT_TRUE(ADManager::ShowAD(GameAdID::Reward(), nullptr));
}

TEST_F(AdFixture, TheBridgeRefusesInitWithoutAMediationAndIgnoresEverythingElse) {
    // No mediation was chosen in this test, so Init throws. The request and the show after it are
    // dropped quietly, and even the banner, otherwise ready without a load, is not.
    EXPECT_THROW(AdBridge::Init("5000001", {}, false, {}), std::logic_error);
    AdBridge::Request(GameAdID::Reward());
    AdBridge::ShowAd(GameAdID::Reward());
    EXPECT_FALSE(AdBridge::IsInited());
    EXPECT_FALSE(AdBridge::IsAdReady(GameAdID::Banner()));
    EXPECT_EQ(Loads(), 0);
    EXPECT_NE(engine::GameObject::Find(ADBridge::Loom::OBJECT_NAME), nullptr);
}

TEST_F(AdFixture, LoomRunsImmediateActionsNextFrameAndDelayedOnesOnTheGameClock) {
    ADBridge::Loom::Ensure();
    std::vector<std::string> ran;
    // A delay this small counts as none: the action runs in the next frame, in its queued place
    // ahead of "first".
    ADBridge::Loom::QueueOnMainThread([&] { ran.push_back("now"); }, 0.001f);
    ADBridge::Loom::QueueOnMainThread([&] { ran.push_back("later"); }, 3);
    ADBridge::Loom::QueueOnMainThread([&] {
        ran.push_back("first");
        // Queued while the frame's actions run, this one waits for the following frame, so a
        // self-queuing action can't hold up the current one.
        ADBridge::Loom::QueueOnMainThread([&] { ran.push_back("queued while running"); });
    });
    EXPECT_TRUE(ran.empty());
    app.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "first"}));
    app.Step();
    EXPECT_EQ(ran.back(), "queued while running");

    const double start = app.clock().time();
    // Negative means not run yet, as the clock's time is not below zero.
    double ranAt = -1;
    ADBridge::Loom::QueueOnMainThread([&] { ranAt = engine::App::Current().clock().time(); }, 3);
    app.Advance(2.9);
    EXPECT_LT(ranAt, 0);
    app.Advance(0.2);
    // The action may run up to two frames of 1/60 s after its 3 s, but not before them, apart from
    // rounding.
    EXPECT_GE(ranAt - start, 3.0 - 1e-6);
    EXPECT_LE(ranAt - start, 3.0 + 2.0 / 60);

    // From another thread, many at once: every action runs once, in order per thread.
    std::atomic<int> count{0};
    std::thread t([&] {
        for (int i = 0; i < 500; ++i) ADBridge::Loom::QueueOnMainThread([&] { ++count; });
    });
    for (int i = 0; i < 20; ++i) app.Step();
    t.join();
    // The thread may still queue actions after the last of the 20 frames. Joining it first and
    // stepping once more runs whatever is left.
    app.Step();
    EXPECT_EQ(count.load(), 500);
}

TEST_F(AdFixture, ASecondLoomDestroysItself) {
    ADBridge::Loom::Ensure();
    auto* first = ADBridge::Loom::instance();
    auto* other = engine::GameObject::Create("Other");
    // The newcomer finds an instance in place and takes its whole game object with it, so Other
    // can't be found a frame later.
    other->AddComponent<ADBridge::Loom>();
    app.Step();
    EXPECT_EQ(ADBridge::Loom::instance(), first);
    EXPECT_EQ(engine::GameObject::Find("Other"), nullptr);
}
