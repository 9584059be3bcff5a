#pragma once

// The owner of the game's two sound channels: a persistent component singleton whose child
// objects carry an AudioSound and an AudioMusic. Game code plays through
// AudioManager::audioSound() and AudioManager::audioMusic().

#include <functional>
#include <string_view>

#include "_Base/audio/AudioBase.h"
#include "_Base/pools/MonoSingleton.h"
#include "engine/ui/Selectable.h"

namespace BaseFramework {

/// Clip names the game plays.
struct AudioNames {
    static constexpr std::string_view MUSIC_BG = "music_bg";
    static constexpr std::string_view SOUND_BUTTON_CLICK = "sound_button_click";
    static constexpr std::string_view SOUND_CLIAM_REWARD = "sound_claim_reward";
    static constexpr std::string_view SOUND_EGG_BREAK = "sound_egg_break";
    static constexpr std::string_view SOUND_EGG_MERGE = "sound_egg_merge";
    static constexpr std::string_view SOUND_EGG_NEWLEVEL = "sound_egg_newlevel";
    static constexpr std::string_view SOUND_EGG_BUY = "sound_egg_buy";
};

class AudioManager : public MonoSingleton<AudioManager> {
  public:
    /// The player's sound and music switches, read when the manager starts. The records layer
    /// installs them; until then both count as on.
    struct Switches {
        std::function<bool()> soundOn;
        std::function<bool()> musicOn;
    };
    static void SetSwitches(Switches switches);

    /// The channels of the live manager (null when there is none). A manager whose scene object
    /// lacks a channel child gets one made, so a bare manager still plays.
    static AudioSound* audioSound();
    static AudioMusic* audioMusic();

    std::string TypeName() const override { return "AudioManager"; }

    void OnSingletonInit() override;

  protected:
    void Start() override;

  private:
    template <class C>
    C* Channel(engine::Handle<C>& slot, const char* name);

    engine::Handle<AudioSound> sound_;
    engine::Handle<AudioMusic> music_;
};

/// Gives the button on its object the click sound.
class ButtonAudio : public engine::Component {
  public:
    std::string TypeName() const override { return "ButtonAudio"; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Handle<engine::ui::Button> button_;
    int listener_ = 0;
};

}  // namespace BaseFramework
