#pragma once

#include <functional>
#include <string>

#include "_Base/dialogs/Dialog.h"
#include "engine/core/Math.h"

namespace BaseFramework {

/// The base of the game's dialogs: the content panel comes back to where it was every time the
/// dialog is deactivated, so a reused instance opens as fresh, and closing plays the button
/// click.
class BaseDialog : public Dialog {
  public:
    /// The content panel's local scale and position, captured when the dialog is enabled.
    engine::Vec3 originScale{1, 1, 1};
    engine::Vec3 originPos{};

    /// The clip closing plays on the sound channel.
    static constexpr const char* CLOSE_SOUND = "sound_button_click";

    /// What plays a clip on the sound channel. The audio manager sets it when it is made: the
    /// audio folder sits above the dialogs (its sound player registers in their registry), so
    /// the dialogs cannot name it. Unset, closing is silent, as it is without an audio manager.
    /// Application-scoped.
    static void SetSoundPlayer(std::function<void(const std::string& clip)> play);

  protected:
    void OnEnable() override;
    void AfterDisable() override;
    void PlayCloseSound() override;
};

}  // namespace BaseFramework
