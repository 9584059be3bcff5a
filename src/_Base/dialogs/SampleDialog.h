#pragma once

// A small dialog that shows the framework's dialog life on screen: a title, a close button that
// holds back for its count-down, and closing by the back key.

#include "_Base/dialogs/BaseDialog.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace BaseFramework {

class SampleDialog : public BaseDialog {
  public:
    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<engine::ui::Button> closeButton;
    /// How many times the instance was opened (each activation).
    int openCount = 0;

    void SetTitle(const std::string& title);

    /// The title the sample shows.
    static constexpr const char* TITLE = "示例对话框";
    static constexpr const char* CLOSE_LABEL = "关闭";

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

  private:
    void Layout();
};

/// A button that opens the sample dialog.
class SampleDialogOpener : public engine::Component {
  protected:
    void Start() override;
};

}  // namespace BaseFramework
