/*
 * Runs the two dialogs that can hold up the start: one collects retry and cancel actions and runs
 * one set on a click, the other shows a required update. Show fills the action chains once the
 * dialog is open, Start wires the buttons, and both click handlers end in Finish.
 */
#include "session/NetworkErrorDialog.h"

#include <utility>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "engine/services/device/Device.h"

namespace session {

using cash::VersionUpdate;

namespace {
// Binds a button to a method through a handle, so a click after the dialog is gone does nothing. A
// missing button is skipped.
template <class D>
void Connect(D* dialog, engine::ui::Button* button, void (D::*fn)()) {
    if (!button) return;
    engine::Handle<D> self(dialog);
    button->onClick.AddListener([self, fn] {
        if (D* d = self.Get()) (d->*fn)();
    });
}
}  // namespace

void NetworkErrorDialog::Show(Action onRetry, Action onCancel) {
    BaseFramework::DialogManager::Open<NetworkErrorDialog>(
        [onRetry = std::move(onRetry), onCancel = std::move(onCancel)](NetworkErrorDialog* d) {
            if (onRetry) d->onRetryClick.push_back(onRetry);
            if (onCancel) d->onCancelClick.push_back(onCancel);
        });
}

void NetworkErrorDialog::Start() {
    Connect(this, retryBtn.Get(), &NetworkErrorDialog::OnRetryClick);
    Connect(this, cancelBtn.Get(), &NetworkErrorDialog::OnCancelClick);
}

void NetworkErrorDialog::OnRetryClick() {
    Finish(std::move(onRetryClick));
}
void NetworkErrorDialog::OnCancelClick() {
    Finish(std::move(onCancelClick));
}

void NetworkErrorDialog::Finish(std::vector<Action> chain) {
    // Both chains empty before anything runs: a retry that fails again opens this dialog anew
    // with only its own actions.
    onRetryClick.clear();
    onCancelClick.clear();
    Close();
    // Walks the chain taken by value, so actions that call Show again cannot change the list being
    // run.
    for (const Action& action : chain)
        if (action) action();
}

void NewAppVersionDialog::SetVersionUpdate(const VersionUpdate& versionUpdate) {
    // Kept as a copy because the download click needs the address later.
    _versionUpdate = versionUpdate;
    if (auto* t = infoText.Get()) t->SetText(versionUpdate.version_desc);
}

void NewAppVersionDialog::Start() {
    if (auto* b = downBtn.Get()) {
        engine::Handle<NewAppVersionDialog> self(this);
        b->onClick.AddListener([self] {
            if (NewAppVersionDialog* d = self.Get()) engine::Device::OpenUrl(d->_versionUpdate.url);
        });
    }
    if (auto* b = cancelBtn.Get()) {
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &NewAppVersionDialog::Close));
    }
}

}  // namespace session
