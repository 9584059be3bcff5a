/*
 * Follows dialogs through opening, closing, reuse and destruction as DialogManager sees them.
 * Open() instantiates a JSON template, registers the result under its class name and passes it to
 * a callback. Close() then either destroys the instance or hides it for the next Open(), depending
 * on the template's settings. Destruction takes effect during a frame, so many checks come in
 * pairs, one before app.Step() and one after. Templates come from the temporary folder of
 * DialogFixture, and a test may overwrite one before the dialog's first opening.
 */
#include "_Base/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestKit.h"
#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/BaseDialog.h"
#include "_Base/dialogs/DialogTypes.h"
#include "engine/input/EventSystem.h"

using BaseFramework::BaseDialog;
using BaseFramework::Dialog;
using BaseFramework::DialogManager;
using Status = BaseFramework::Dialog::DialogStatus;

namespace dialog_test {

// These classes add no behaviour; they differ by class name, which selects the template, and by
// the settings SetUp() writes for it. GhostDialog gets neither a registration nor a template, so
// opening it takes the failure path.
class PrizeDialog : public BaseDialog {};
class ShopDialog : public BaseDialog {};
class ReuseDialog : public BaseDialog {};
class GhostDialog : public BaseDialog {};

/// Opens through a scale tween of its content when asked to animate.
class PopDialog : public Dialog {
  protected:
    // The dialog stays in Opening until the returned tween ends. With the 0.5 s from the template,
    // it is Opened after that time and not within the call to Open().
    engine::TweenRef GetOpenAnimation() override {
        return engine::DoScale(content->gameObject(), engine::Vec3::One(), openAnimationTime);
    }
};

class DialogManagerTest : public DialogFixture {
  protected:
    void SetUp() override {
        // Must come first: it points the resource root at the temporary folder that the templates
        // below are written to.
        DialogFixture::SetUp();
        BaseFramework::RegisterDialogType<PrizeDialog>("PrizeDialog");
        BaseFramework::RegisterDialogType<ShopDialog>("ShopDialog");
        BaseFramework::RegisterDialogType<ReuseDialog>("ReuseDialog");
        BaseFramework::RegisterDialogType<PopDialog>("PopDialog");
        WriteDialog("PrizeDialog");
        WriteDialog("ShopDialog");
        // Keeps the instance after Close(), hidden, so that the next Open() gets the same object
        // back.
        WriteDialog("ReuseDialog", R"("destroyOnClose": false)");
        WriteDialog("PopDialog", R"("playOpenAnimation": true, "openAnimationTime": 0.5)");
    }
};

TEST_F(DialogManagerTest, OpenHandsOverAnOpenedInstanceRegisteredUnderItsClassName) {
    std::vector<Status> seen;
    auto* prize = DialogManager::Open<PrizeDialog>([&](PrizeDialog* d) {
        seen.push_back(d->dialogStatus);
        EXPECT_EQ(d->dialogName, "PrizeDialog");
        EXPECT_EQ(d->gameObject()->name(), "PrizeDialog");
    });
    ASSERT_NE(prize, nullptr);
    // The callback ran once, before Open() returned, and the status was already Opened by then.
    // Without an opening animation no frame is needed.
    EXPECT_EQ(seen, std::vector<Status>{Status::Opened});
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), prize);
    // Asking for a dialog that was never opened gives null and does not create it.
    EXPECT_EQ(DialogManager::GetDialog<ShopDialog>(), nullptr);
    // The parts were found when the dialog was created.
    EXPECT_TRUE(prize->content);
    EXPECT_TRUE(prize->bgImage);
    EXPECT_TRUE(prize->graphicRaycaster);
    EXPECT_TRUE(DialogManager::IsDialogShowing<PrizeDialog>());
    EXPECT_TRUE(DialogManager::IsDialogShowing());
    EXPECT_FALSE(DialogManager::IsDialogShowing<ShopDialog>());
}

TEST_F(DialogManagerTest, OpeningAnOpenDialogCallsAfterOpenAgainOnTheSameInstance) {
    auto& manager = DialogManager::Instance();
    int closes = 0;
    manager.AddDialogClose([&](Dialog*) { ++closes; });
    int opens = 0;
    manager.AddDialogOpen([&](Dialog*) { ++opens; });

    std::vector<PrizeDialog*> handed;
    auto remember = [&](PrizeDialog* d) { handed.push_back(d); };
    DialogManager::Open<PrizeDialog>(remember);
    DialogManager::Open<PrizeDialog>(remember);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], handed[1]);
    EXPECT_EQ(CountNamed("PrizeDialog"), 1);
    EXPECT_EQ(opens, 2);
    // The manager's close chain was appended once per open.
    EXPECT_EQ(handed[0]->DialogCloseCount(), 2u);
    handed[0]->Close();
    // One Close() runs both appended links, so the manager's listener is called twice for a single
    // closing.
    EXPECT_EQ(closes, 2);
}

TEST_F(DialogManagerTest, MissingTemplateLogsAndLeavesNothingUnderWay) {
    testkit::LogCapture log;
    bool called = false;
    EXPECT_EQ(DialogManager::Open<GhostDialog>([&](GhostDialog*) { called = true; }), nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.Count("Dialog prefab is null: GhostDialog"), 1);
    // The loading mark has to be cleared on failure. Otherwise the next Open() would be taken for
    // one already under way and would not reach the second log entry.
    EXPECT_FALSE(DialogManager::Instance().IsLoading("GhostDialog"));
    DialogManager::Open<GhostDialog>();
    EXPECT_EQ(log.Count("Dialog prefab is null: GhostDialog"), 2);
}

TEST_F(DialogManagerTest, TemplateWithoutTheClassLeavesNoObjectBehind) {
    // Replaces the template from SetUp() with one that loads but has no dialog component, so the
    // failure comes after an object has been instantiated.
    dir.Write("Dialog/ShopDialog.json", R"({"name": "Stray", "rect": {}})");
    testkit::LogCapture log;
    EXPECT_EQ(DialogManager::Open<ShopDialog>(), nullptr);
    EXPECT_EQ(log.Count("ShopDialog"), 1);
    // The stray object is counted after a frame because its destruction is deferred.
    app.Step();
    EXPECT_EQ(CountNamed("Stray"), 0);
}

TEST_F(DialogManagerTest, OpenFromInsideAfterOpenOfTheSameClassIsIgnored) {
    int inner = 0;
    auto* outer = DialogManager::Open<PrizeDialog>([&](PrizeDialog*) {
        // The outer opening is still under way while its callback runs, so the inner call returns
        // null and its callback is not run. The guard is kept per class, which is why ShopDialog
        // opens normally.
        EXPECT_EQ(DialogManager::Open<PrizeDialog>([&](PrizeDialog*) { ++inner; }), nullptr);
        // Another class opens normally meanwhile.
        EXPECT_NE(DialogManager::Open<ShopDialog>(), nullptr);
    });
    EXPECT_NE(outer, nullptr);
    EXPECT_EQ(inner, 0);
    EXPECT_NE(DialogManager::Open<PrizeDialog>(), nullptr);  // no longer under way
}

TEST_F(DialogManagerTest, ClosedForDestructionStaysFindableForTheRestOfTheFrame) {
    auto* prize = DialogManager::Open<PrizeDialog>();
    app.Step();
    std::vector<std::string> order;
    // The three hooks return the dialog so they can be chained, and they fire at different
    // moments: "close" within Close(), "disable" and "destroy" during the following frame.
    prize->OnClose([&] { order.push_back("close"); })
        .OnDisable([&] { order.push_back("disable"); })
        .OnDestroy([&](Dialog* d) { order.push_back("destroy:" + d->dialogName); });
    DialogManager::Close<PrizeDialog>();
    EXPECT_EQ(prize->dialogStatus, Status::Closed);
    // Being findable does not mean being shown: until the frame runs, GetDialog() returns the
    // closed instance while IsDialogShowing() already says no.
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), prize);
    EXPECT_FALSE(DialogManager::IsDialogShowing<PrizeDialog>());
    EXPECT_EQ(order, std::vector<std::string>{"close"});
    app.Step();
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"close", "disable", "destroy:PrizeDialog"}));
    EXPECT_EQ(CountNamed("PrizeDialog"), 0);
}

TEST_F(DialogManagerTest, ReopenInTheFrameOfADestroyingCloseGetsAFreshInstance) {
    auto* first = DialogManager::Open<PrizeDialog>();
    first->Close();
    // The first instance is still findable at this point but is waiting for destruction, so it
    // must not be handed out again.
    auto* second = DialogManager::Open<PrizeDialog>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    app.Step();
    // The old instance's destruction does not take the new one's registration with it.
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), second);
    EXPECT_TRUE(DialogManager::IsDialogShowing<PrizeDialog>());
}

TEST_F(DialogManagerTest, ReusedInstanceComesBackFreshAfterClose) {
    auto* reuse = DialogManager::Open<ReuseDialog>();
    ASSERT_NE(reuse, nullptr);
    engine::Transform& content = reuse->content->transform();
    // Values an animation might leave behind. Closing has to put scale and position back, or the
    // next opening would start from a shrunken, shifted panel.
    content.SetLocalScale({0.5f, 0.5f, 1});  // an animation moved the panel
    content.SetLocalPosition({3, 4, 0});
    int closes = 0;
    reuse->OnClose([&] { ++closes; });

    reuse->Close();
    // Deactivated rather than destroyed, so the pointers held by this test stay valid across the
    // frame below.
    EXPECT_FALSE(reuse->gameObject()->activeSelf());
    EXPECT_EQ(reuse->dialogStatus, Status::Closed);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(content.localScale(), engine::Vec3::One());
    EXPECT_EQ(content.localPosition(), engine::Vec3::Zero());
    app.Step();
    EXPECT_EQ(DialogManager::GetDialog<ReuseDialog>(), reuse);

    auto* again = DialogManager::Open<ReuseDialog>();
    EXPECT_EQ(again, reuse);
    EXPECT_TRUE(reuse->gameObject()->activeSelf());
    EXPECT_EQ(reuse->dialogStatus, Status::Opened);
    reuse->Close();
    // Code that wants to hear about every closing of a reused dialog has to add its callback after
    // each Open().
    EXPECT_EQ(closes, 1);  // the callback went with the first close
}

TEST_F(DialogManagerTest, CloseOnlyActsOnAnOpenedDialog) {
    auto* pop = DialogManager::Open<PopDialog>();
    ASSERT_NE(pop, nullptr);
    // With an animation, Open() returns while the status is still Opening. IsOpened() is true in
    // this phase and false once the status is Opened, so the two cannot be used interchangeably.
    EXPECT_EQ(pop->dialogStatus, Status::Opening);
    EXPECT_TRUE(pop->IsOpened());
    int closes = 0;
    pop->OnClose([&] { ++closes; });
    pop->Close();  // still opening: ignored
    EXPECT_EQ(closes, 0);
    bool opened = false;
    pop->OnOpend([&](Dialog* d) { opened = d == pop; });
    // 0.6 s is past the 0.5 s animation, so the tween has ended and the opened callback has run.
    app.Advance(0.6);
    EXPECT_TRUE(opened);
    EXPECT_EQ(pop->dialogStatus, Status::Opened);
    EXPECT_FALSE(pop->IsOpened());
    pop->Close();
    pop->Close();  // closed already: ignored
    EXPECT_EQ(closes, 1);
}

TEST_F(DialogManagerTest, BackKeyClosesEveryOpenDialogThatAllowsIt) {
    // Written before ShopDialog is first opened, so this template is used instead of the one from
    // SetUp().
    WriteDialog("ShopDialog", R"("closeByBack": false)");
    int prizeCloses = 0;
    DialogManager::Open<PrizeDialog>()->OnClose([&] { ++prizeCloses; });
    auto* reuse = DialogManager::Open<ReuseDialog>();
    auto* shop = DialogManager::Open<ShopDialog>();
    app.Step();
    // The key is only queued here; the following frame delivers it. Both dialogs that allow it
    // close in that one frame, not just the topmost.
    engine::input::EventSystem::Current().InjectKey(engine::input::Key::Escape);
    app.Step();
    EXPECT_EQ(prizeCloses, 1);
    EXPECT_EQ(reuse->dialogStatus, Status::Closed);
    EXPECT_EQ(shop->dialogStatus, Status::Opened);
    // PrizeDialog is destroyed on close and already gone after the same frame, while ReuseDialog
    // can still be asked for its status above because it is merely hidden.
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), nullptr);
    // The key counts for one frame only.
    app.Step();
    EXPECT_EQ(shop->dialogStatus, Status::Opened);
}

TEST_F(DialogManagerTest, TouchOnTheBackgroundClosesWhenAllowed) {
    WriteDialog("ShopDialog", R"("closeByClickBlank": true)");
    auto* shop = DialogManager::Open<ShopDialog>();
    auto* prize = DialogManager::Open<PrizeDialog>();
    // The object hit by the pointer decides. A hit on the content panel leaves the dialog open,
    // and a hit on the dialog's root object counts as background. The handler is called directly,
    // so no real raycast is involved.
    engine::input::PointerEventData onContent;
    onContent.pointerCurrentRaycast.gameObject = shop->content->gameObject();
    shop->OnPointerDown(onContent);
    EXPECT_EQ(shop->dialogStatus, Status::Opened);
    engine::input::PointerEventData onBackground;
    onBackground.pointerCurrentRaycast.gameObject = shop->gameObject();
    shop->OnPointerDown(onBackground);
    EXPECT_EQ(shop->dialogStatus, Status::Closed);
    onBackground.pointerCurrentRaycast.gameObject = prize->gameObject();
    prize->OnPointerDown(onBackground);  // not allowed on this one
    EXPECT_EQ(prize->dialogStatus, Status::Opened);
}

TEST_F(DialogManagerTest, IgnoredRaycasterCountsOnlyWhenAsked) {
    WriteDialog("ShopDialog", R"("ignoreRaycaster": true)");
    auto* shop = DialogManager::Open<ShopDialog>();
    // The setting switches off the dialog's raycaster. Passing true to IsDialogShowing() leaves
    // out such a dialog, and as it is the only one open, the form without a name answers false as
    // well.
    EXPECT_FALSE(shop->graphicRaycaster->enabled());
    EXPECT_TRUE(DialogManager::IsDialogShowing("ShopDialog", false));
    EXPECT_FALSE(DialogManager::IsDialogShowing("ShopDialog", true));
    EXPECT_FALSE(DialogManager::IsDialogShowing(true));
    shop->SetIgnoreRaycaster(false);
    EXPECT_TRUE(shop->graphicRaycaster->enabled());
    EXPECT_TRUE(DialogManager::IsDialogShowing(true));
}

TEST_F(DialogManagerTest, LoadFillsTheTemplateCacheWithoutOpening) {
    testkit::LogCapture log;
    std::vector<bool> got;
    DialogManager::Load<ShopDialog>(
        [&](DialogManager::TemplatePtr t) { got.push_back(t != nullptr); });
    DialogManager::Load<GhostDialog>(
        [&](DialogManager::TemplatePtr t) { got.push_back(t != nullptr); });
    // The callback runs for a failed load too, with a null template, so a caller has to check what
    // it receives.
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
    // Only the successful load is cached; GhostDialog leaves no entry.
    EXPECT_EQ(DialogManager::Instance().TemplateCount(), 1u);
    EXPECT_EQ(CountNamed("ShopDialog"), 0);
    EXPECT_EQ(log.Count("Dialog prefab is null: GhostDialog"), 1);

    // This form of Load() takes no callback and returns a routine, which has to be started and
    // given frames to do its work.
    app.routines().Start(nullptr, DialogManager::Load<PrizeDialog>());
    app.Frames(2);
    // The logged texts are matched as written, including the double space in the second one, so
    // changing the log wording breaks these checks.
    EXPECT_EQ(log.Count("load diaolog-PrizeDialog start at"), 1);
    EXPECT_EQ(log.Count("load  diaolog-PrizeDialog end at"), 1);
    EXPECT_EQ(DialogManager::Instance().TemplateCount(), 2u);

    DialogManager::Instance().ExportCurrntMessage();
    EXPECT_EQ(log.Count("dialog name:ShopDialog"), 1);
}

TEST_F(DialogManagerTest, ClosingPlaysTheButtonClickOnTheSoundChannel) {
    // The manager must exist before the dialog closes, since the click is played through its sound
    // channel.
    BaseFramework::AudioManager::instance();
    auto* sound = BaseFramework::AudioManager::audioSound();
    ASSERT_NE(sound, nullptr);
    // The click comes from the shipped sounds: cache it, then go back to the test templates.
    auto& resources = engine::resources::Resources::Current();
    resources.SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    ASSERT_NE(sound->GetAudioClip(BaseDialog::CLOSE_SOUND), nullptr);
    // Has to happen before Open(), which looks for the dialog template under the current root. The
    // clip is still available from the cache.
    resources.SetRoot(dir.path());

    DialogManager::Open<PrizeDialog>()->Close();
    ASSERT_TRUE(sound->_audioSource && sound->_audioSource->clip);
    EXPECT_EQ(sound->_audioSource->clip->name(), BaseDialog::CLOSE_SOUND);
}

TEST_F(DialogManagerTest, DestroyingTheManagerTakesItsDialogsAlong) {
    DialogManager::Open<PrizeDialog>();
    // This one is closed but kept, so the manager has one visible and one hidden dialog to take
    // along.
    DialogManager::Open<ReuseDialog>()->Close();
    engine::GameObject::Destroy(DialogManager::Instance().gameObject());
    app.Step();
    EXPECT_EQ(CountNamed("PrizeDialog"), 0);
    EXPECT_EQ(CountNamed("ReuseDialog"), 0);
    // TryInstance() only looks. Instance() below creates a new manager, so the order of these two
    // checks matters.
    EXPECT_EQ(DialogManager::TryInstance(), nullptr);
    // A new manager starts with empty caches.
    EXPECT_EQ(DialogManager::Instance().TemplateCount(), 0u);
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), nullptr);
}

TEST_F(DialogManagerTest, ManagerAndPersistentDialogsSurviveASceneChange) {
    // Only this dialog is marked to outlive its scene. PrizeDialog keeps the default and goes away
    // with the scene change, and its registration goes with it.
    WriteDialog("ShopDialog", R"("dontDestroyOnLoad": true)");
    app.scenes().Register("Other", [](engine::Scene&) {});
    DialogManager::Open<PrizeDialog>();
    auto* shop = DialogManager::Open<ShopDialog>();
    app.scenes().LoadScene("Other");
    app.Step();
    EXPECT_EQ(DialogManager::GetDialog<PrizeDialog>(), nullptr);
    EXPECT_EQ(DialogManager::GetDialog<ShopDialog>(), shop);
    ASSERT_NE(DialogManager::TryInstance(), nullptr);
}

}  // namespace dialog_test
