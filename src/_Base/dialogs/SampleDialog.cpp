#include "_Base/dialogs/SampleDialog.h"

#include "_Base/dialogs/DialogManager.h"

namespace BaseFramework {

void SampleDialog::SetTitle(const std::string& title) {
    if (auto* t = titleText.Get()) t->SetText(title);
}

void SampleDialog::OnEnable() {
    ++openCount;
    BaseDialog::OnEnable();
}

void SampleDialog::Start() {
    engine::Handle<SampleDialog> self(this);
    if (auto* b = closeButton.Get())
        b->onClick.AddListener([self] {
            if (self) self->Close();
        });
}

void SampleDialogOpener::Start() {
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener([] { DialogManager::Open<SampleDialog>(); });
}

}  // namespace BaseFramework
