/*
 * Remembers the content panel's scale and position when a dialog is enabled, puts them back after
 * it is disabled, and plays the closing click through a callback held in application state.
 */
#include "_Base/dialogs/BaseDialog.h"

#include "engine/core/App.h"

namespace BaseFramework {

namespace {
struct SoundPlayer {
    std::function<void(const std::string&)> play;
};
}  // namespace

void BaseDialog::SetSoundPlayer(std::function<void(const std::string& clip)> play) {
    engine::App::Current().State<SoundPlayer>().play = std::move(play);
}

void BaseDialog::OnEnable() {
    // Captured before Dialog::OnEnable runs, so nothing the base class does to the panel there is
    // taken for its resting place.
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
    if (auto& play = engine::App::Current().State<SoundPlayer>().play) play(CLOSE_SOUND);
}

}  // namespace BaseFramework
