#include "_Base/dialogs/BaseDialog.h"

#include "_Base/audio/AudioManager.h"

namespace BaseFramework {

void BaseDialog::OnEnable() {
    if (engine::ui::RectTransform* panel = content.Get()) {
        originScale = panel->transform().localScale();
        originPos = panel->transform().localPosition();
    }
    Dialog::OnEnable();
}

void BaseDialog::AfterDisable() {
    if (engine::ui::RectTransform* panel = content.Get()) {
        panel->transform().SetLocalScale(originScale);
        panel->transform().SetLocalPosition(originPos);
    }
}

void BaseDialog::PlayCloseSound() {
    if (AudioSound* sound = AudioManager::audioSound()) sound->Play(CLOSE_SOUND);
}

}  // namespace BaseFramework
