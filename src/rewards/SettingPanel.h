#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace rewards {

/// The settings drop-down of the main screen: a gear button opens a panel with the sound, music
/// and vibration switches. The switches go through the settings record, whose setters mute and
/// unmute the players; the panel itself never saves (the records are saved on pause and quit).
class SettingPanel : public engine::Component {
  public:
    engine::Handle<engine::ui::Button> settingBtn;
    engine::Handle<engine::GameObject> content;
    engine::Handle<engine::ui::Button> closeBtn, audioBtn, musicBtn, vibratorBtn;
    std::shared_ptr<engine::Sprite> audioOnSprite, audioOffSprite, musicOnSprite, musicOffSprite,
        vibratorOnSprite, vibratorOffSprite;

    void OnSettingClick();
    void OnCloseClick();
    void OnAudioClick();
    void OnMusicClick();
    void OnVibratorClick();
    /// Puts each switch's on or off picture on its button.
    void RefreshPictures();

    std::string TypeName() const override { return "SettingPanel"; }

  protected:
    void Start() override;
};

}  // namespace rewards
