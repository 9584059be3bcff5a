/*
 * Runs the settings panel: Start shows the opening button, hides the content and connects the
 * clicks, and from then on opening and closing swap the two. A switch click flips its flag in the
 * shared settings record and redraws the pictures from it, so the panel keeps no copy of the flags
 * that could differ from the record.
 */
#include "rewards/SettingPanel.h"

#include "_Base/extensions/HandleExtension.h"
#include "session/records/PlayerData.h"

using session::PlayerData;
using session::SettingInfo;

namespace rewards {

void SettingPanel::Start() {
    BaseFramework::SetShown(settingBtn, true);
    BaseFramework::SetShown(content, false);
    BaseFramework::OnClick(settingBtn, this, &SettingPanel::OnSettingClick);
    BaseFramework::OnClick(closeBtn, this, &SettingPanel::OnCloseClick);
    BaseFramework::OnClick(audioBtn, this, &SettingPanel::OnAudioClick);
    BaseFramework::OnClick(musicBtn, this, &SettingPanel::OnMusicClick);
    BaseFramework::OnClick(vibratorBtn, this, &SettingPanel::OnVibratorClick);
    // The pictures must match the stored settings before the first click, whatever sprites the
    // template put there.
    RefreshPictures();
}

void SettingPanel::OnSettingClick() {
    BaseFramework::SetShown(settingBtn, false);
    BaseFramework::SetShown(content, true);
}

void SettingPanel::OnCloseClick() {
    BaseFramework::SetShown(settingBtn, true);
    BaseFramework::SetShown(content, false);
}

void SettingPanel::OnAudioClick() {
    SettingInfo& s = PlayerData::settingInfo();
    s.SetSoundOn(!s.isSoundOn());
    RefreshPictures();
}

void SettingPanel::OnMusicClick() {
    SettingInfo& s = PlayerData::settingInfo();
    s.SetMusicOn(!s.isMusicOn());
    RefreshPictures();
}

void SettingPanel::OnVibratorClick() {
    SettingInfo& s = PlayerData::settingInfo();
    s.SetVibratorOn(!s.isVibratorOn());
    RefreshPictures();
}

void SettingPanel::RefreshPictures() {
    const SettingInfo& s = PlayerData::settingInfo();
    auto show = [](const engine::Handle<engine::ui::Button>& button, bool on,
                   const std::shared_ptr<engine::Sprite>& onSprite,
                   const std::shared_ptr<engine::Sprite>& offSprite) {
        // The picture belongs to the Image beside the Button. A missing button or image skips that
        // one switch and leaves the others working.
        auto* b = button.Get();
        auto* img = b ? b->GetComponent<engine::ui::Image>() : nullptr;
        if (img) img->SetSprite(on ? onSprite : offSprite);
    };
    show(audioBtn, s.isSoundOn(), audioOnSprite, audioOffSprite);
    show(musicBtn, s.isMusicOn(), musicOnSprite, musicOffSprite);
    show(vibratorBtn, s.isVibratorOn(), vibratorOnSprite, vibratorOffSprite);
}

}  // namespace rewards
