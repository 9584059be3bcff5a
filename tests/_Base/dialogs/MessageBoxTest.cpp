/*
 * Checks two small timed pieces of the dialog layer: a toast whose background scales in and out,
 * and a close button that is held back by a count-down. Both fixtures build their objects in
 * SetUp() and then move simulated time with app.Advance(), reading scale, text and enabled state
 * between the steps. The toast is reached through static calls that look for a manager in the
 * scene, whereas the close button starts by itself once its template is instantiated.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogTestKit.h"
#include "_Base/dialogs/CloseButton.h"
#include "_Base/dialogs/MessageBoxManager.h"

using BaseFramework::MessageBoxManager;

namespace dialog_test {

class MessageBoxTest : public DialogFixture {
  protected:
    engine::ui::Image* bg = nullptr;
    engine::ui::Text* text = nullptr;

    void SetUp() override {
        DialogFixture::SetUp();
        auto* box = engine::GameObject::Create("MessageBox");
        auto* bgObject = engine::GameObject::Create("MessageBg", &box->transform());
        bg = bgObject->AddComponent<engine::ui::Image>();
        // Scale zero is the hidden state, so the toast starts out invisible while its object stays
        // active.
        bgObject->transform().SetLocalScale(engine::Vec3::Zero());
        text = engine::GameObject::Create("MessageText", &bgObject->transform())
                   ->AddComponent<engine::ui::Text>();
        auto* manager = box->AddComponent<MessageBoxManager>();
        // The references are set by hand here, as no template or scene fills them in.
        manager->messageBg = bg;
        manager->messageText = text;
    }
    float Scale() const { return bg->transform().localScale().x; }
};

TEST_F(MessageBoxTest, ToastGrowsStaysAndShrinksOnTime) {
    // The shrink starts 0.2 s before the given duration and takes 0.1 s. For 1.5 s that means
    // growing until 0.2 s, full size until 1.3 s and gone at 1.4 s, which the steps below add up
    // to.
    MessageBoxManager::ShowMessage("x", 1.5f);
    EXPECT_EQ(text->text(), "x");
    app.Advance(0.1);
    EXPECT_GT(Scale(), 0.0f);
    EXPECT_LT(Scale(), 1.0f);
    app.Advance(0.11);  // 0.2 s: full size
    EXPECT_NEAR(Scale(), 1.0f, 1e-4);
    app.Advance(1.04);  // 1.25 s: still full
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    app.Advance(0.1);  // 1.35 s: shrinking
    EXPECT_GT(Scale(), 0.0f);
    EXPECT_LT(Scale(), 1.0f);
    app.Advance(0.05);  // 1.4 s: gone
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
}

TEST_F(MessageBoxTest, NewMessageRestartsFromTheCurrentScaleAndCloseHidesAtOnce) {
    MessageBoxManager::ShowMessage("first", 1.5f);
    app.Advance(1.0);
    MessageBoxManager::ShowMessage("second", 2.0f);
    EXPECT_EQ(text->text(), "second");
    // The second message was shown with 2.0 s, so its own shrink starts 1.8 s after it. At 1.5 s
    // the toast is still full, and at 2.0 s it has gone.
    app.Advance(1.5);  // the first message's shrink (due at 1.3 s) was stopped
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    app.Advance(0.5);
    EXPECT_FLOAT_EQ(Scale(), 0.0f);

    MessageBoxManager::ShowMessage("third", 1.5f);
    // Closed in the middle of the full-size phase, with the shrink still pending, so hiding must
    // also cancel what was scheduled.
    app.Advance(0.3);
    MessageBoxManager::CloseMessage();
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
    app.Advance(2.0);  // nothing left running brings it back
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
}

TEST_F(MessageBoxTest, WithoutAMessageBoxInTheSceneNothingHappens) {
    engine::GameObject::Destroy(engine::GameObject::Find("MessageBox"));
    // The destruction needs a frame before the static calls can find the scene without a manager.
    app.Step();
    testkit::LogCapture log;
    MessageBoxManager::ShowMessage("lost", 1.5f);
    MessageBoxManager::CloseMessage();
    // The message text still reaches the log once, from ShowMessage(); neither call fails.
    EXPECT_EQ(log.Count("lost"), 1);
}

class CloseButtonTest : public DialogFixture {
  protected:
    engine::GameObject* root = nullptr;
    engine::ui::Button* button = nullptr;
    engine::GameObject* timeDown = nullptr;
    engine::ui::Text* timeText = nullptr;

    void SetUp() override {
        DialogFixture::SetUp();
        // The count-down image and its text are found by their names in this hierarchy, so
        // renaming a child here also means changing the lookups below.
        dir.Write("Widgets/Close.json", R"({"name": "CloseBtn", "rect": {},
            "components": [{"type": "Image"}, {"type": "Button"}, {"type": "CloseButton"}],
            "children": [{"name": "TimeDownImg", "rect": {}, "components": [{"type": "Image"}],
                          "children": [{"name": "TimeDownText", "rect": {},
                                        "components": [{"type": "Text"}]}]}]})");
        auto tpl = engine::resources::Resources::Current().LoadTemplate("Widgets/Close");
        // A fatal failure in SetUp() keeps the test body from running, so the pointers below are
        // not used when the template is missing.
        ASSERT_TRUE(tpl);
        root = tpl->Instantiate();
        ASSERT_TRUE(root);
        button = root->GetComponent<engine::ui::Button>();
        timeDown = root->transform().Find("TimeDownImg")->gameObject();
        timeText = timeDown->transform()
                       .Find("TimeDownText")
                       ->gameObject()
                       ->GetComponent<engine::ui::Text>();
    }
};

TEST_F(CloseButtonTest, HeldBackForThreeSecondsTheFirstTimeOnly) {
    // The hold is in place right after instantiation, before any frame has run.
    EXPECT_FALSE(button->enabled());
    EXPECT_TRUE(timeDown->activeSelf());
    EXPECT_EQ(timeText->text(), "3");
    // The extra 0.02 s puts each check just past a whole second: 1.02, 2.02 and 3.02 s. Landing
    // exactly on the boundary could read either number.
    app.Advance(1.02);
    EXPECT_EQ(timeText->text(), "2");
    app.Advance(1.0);
    EXPECT_EQ(timeText->text(), "1");
    EXPECT_FALSE(button->enabled());
    app.Advance(1.0);
    EXPECT_TRUE(button->enabled());
    EXPECT_FALSE(timeDown->activeSelf());

    // Shown again (a reused dialog): the count-down runs but the button stays usable.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_TRUE(button->enabled());
    EXPECT_FALSE(timeDown->activeSelf());
}

TEST_F(CloseButtonTest, HidingDuringTheCountDownReleasesTheButton) {
    // Halfway through the three seconds, so the release checked below comes from hiding the object
    // and not from the count-down ending.
    app.Advance(1.5);
    root->SetActive(false);
    EXPECT_TRUE(button->enabled());
    EXPECT_FALSE(timeDown->activeSelf());
}

}  // namespace dialog_test
