/*
 * Drives a dialog the way a player would, but through JSON automation commands. The fixture loads
 * a scene into a fresh App and steps it once; the tests then tap, press a key or advance time, and
 * read the outcome from the dialog that DialogManager hands back. Automation is given a callback
 * that steps the App, so commands and game share one clock.
 */
#include "_Base/dialogs/SampleDialog.h"

#include <gtest/gtest.h>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/DialogTypes.h"
#include "engine/automation/Automation.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Ui.h"

using BaseFramework::DialogManager;
using BaseFramework::SampleDialog;
using Status = BaseFramework::Dialog::DialogStatus;
using Json = engine::automation::Json;

namespace {

class SampleDialogTest : public ::testing::Test {
  protected:
    engine::App app;
    // Built after app and destroyed before it, because members follow declaration order; the step
    // callback captures this and uses app.
    engine::automation::Automation automation{[this] { app.Step(); },
                                              [](const std::string&) { return std::string(); }};

    void SetUp() override {
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
        engine::resources::InstallSceneFileLoader();
        engine::ui::InstallUi(app);
        BaseFramework::InstallPresentation(app);
        app.scenes().LoadScene("DialogSample");
        app.Step();
    }
    // A missing ok counts as a failure, and since this is an EXPECT the test goes on with the
    // answer, whose full text is in the message.
    Json Run(Json command) {
        Json answer = automation.Execute(command);
        EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
        return answer;
    }
    Json TapOpen() {
        return Run({{"cmd", "tap"}, {"target", {{"path", "DialogSample/OpenSampleDialog"}}}});
    }
};

TEST_F(SampleDialogTest, OpenedClosedWithEscapeAndReopenedThroughTheAutomation) {
    Json tap = TapOpen();
    EXPECT_EQ(tap["hit"], "DialogSample/OpenSampleDialog");
    SampleDialog* dialog = DialogManager::GetDialog<SampleDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->dialogStatus, Status::Opened);
    EXPECT_TRUE(dialog->gameObject()->activeInHierarchy());
    EXPECT_NE(
        automation.Execute({{"cmd", "find"}, {"target", {{"path", "SampleDialog/Content/Title"}}}})
            .value("ok", false),
        false);

    Run({{"cmd", "key"}, {"key", "escape"}});
    EXPECT_EQ(dialog->dialogStatus, Status::Closed);
    EXPECT_FALSE(dialog->gameObject()->activeSelf());

    TapOpen();
    EXPECT_EQ(DialogManager::GetDialog<SampleDialog>(), dialog);  // reused, not rebuilt
    EXPECT_EQ(dialog->dialogStatus, Status::Opened);
    EXPECT_EQ(dialog->openCount, 2);
}

TEST_F(SampleDialogTest, CloseButtonWorksOnceItsCountDownIsOver) {
    TapOpen();
    SampleDialog* dialog = DialogManager::GetDialog<SampleDialog>();
    ASSERT_NE(dialog, nullptr);
    Json close = {{"cmd", "tap"}, {"target", {{"path", "SampleDialog/Content/CloseButton"}}}};
    // The tap itself must still be reported as ok; it is the dialog's status that shows the button
    // did not act yet.
    Run(close);  // held back
    EXPECT_EQ(dialog->dialogStatus, Status::Opened);
    Run({{"cmd", "advance"}, {"seconds", 3.1}});
    Run(close);
    EXPECT_EQ(dialog->dialogStatus, Status::Closed);
}

}  // namespace
