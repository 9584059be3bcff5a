#pragma once

#include <functional>
#include <string>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "cash/CashRecords.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace session {

/// The retry-or-cancel dialog after a failed server request. Actions queue up: a second failure
/// while the dialog is open appends its actions, and one click runs every queued action of that
/// button, in order, then empties both chains and closes the dialog.
class NetworkErrorDialog : public BaseFramework::BaseDialog {
  public:
    using Action = std::function<void()>;

    engine::Handle<engine::ui::Button> retryBtn, cancelBtn;
    std::vector<Action> onRetryClick, onCancelClick;

    /// Opens the dialog and, once it is open, appends the two actions (either may be empty).
    static void Show(Action onRetry, Action onCancel);

    void OnRetryClick();
    void OnCancelClick();

    std::string TypeName() const override { return "NetworkErrorDialog"; }

  protected:
    void Start() override;

  private:
    void Finish(std::vector<Action> chain);
};

/// Shows an update the server requires: the download button opens its page (the dialog stays),
/// cancel closes the dialog and leaves the boot where it stopped.
class NewAppVersionDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<engine::ui::Text> infoText;
    engine::Handle<engine::ui::Button> downBtn, cancelBtn;

    void SetVersionUpdate(const cash::VersionUpdate& versionUpdate);
    const cash::VersionUpdate& versionUpdate() const { return _versionUpdate; }

    std::string TypeName() const override { return "NewAppVersionDialog"; }

  protected:
    void Start() override;

  private:
    cash::VersionUpdate _versionUpdate;
};

}  // namespace session
