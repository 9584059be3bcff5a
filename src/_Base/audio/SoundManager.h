#pragma once

// A fuller sound player kept in the framework beside the two game channels: background music
// that repeats with a gap, an ambient loop, scene music, one-shot and positional effects, and
// volumes stored in the preferences store. The game plays through AudioManager instead.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"

namespace BaseFramework::Client {

/// Clip paths of the sound player.
struct GameSound {
    static constexpr const char* BEAT = "sounds/beat";
    static constexpr const char* BGM = "sounds/bgm";
    static constexpr const char* ENV = "sounds/env";
    static constexpr const char* COAL = "sounds/coal";
    static constexpr const char* POWER = "sounds/power";
    static constexpr const char* UNHAPPY = "sounds/unhappy";
    static constexpr const char* HAPPY = "sounds/happy";
    static constexpr const char* PayingCash = "sounds/payingcash";
    static constexpr const char* Fireworks = "sounds/fireworks";
    static constexpr const char* UnlockRegion = "sounds/unlockregion";
    static constexpr const char* UISHOW = "sounds/uiopen";
    static constexpr const char* UICLOSE = "sounds/uiclose";
    static constexpr const char* UPGRADE = "sounds/upgrade";
    static constexpr const char* FULL = "sounds/full";
    static constexpr const char* BOTTLENECK = "sounds/bottleneck";
    static constexpr const char* ACQUIRE = "sounds/acquire";
    static constexpr const char* USE = "sounds/use";
};

class SoundManager : public engine::Component {
  public:
    using AudioSource = engine::audio::AudioSource;
    using AudioClip = engine::audio::AudioClip;

    /// Preference keys of the stored volumes: the app name followed by these.
    static constexpr const char* APP_NAME = "Idle";
    static constexpr const char* BACK_SOUND_KEY = "BackSound";
    static constexpr const char* SOUND_EFFECT_KEY = "SoundEffect";
    static constexpr const char* BACK_TIMER = "PlayBacksound";
    static constexpr const char* DELAY_BACK_TIMER = "delayPlayBacksound";
    /// Shortest spacing of single effects, seconds of game time.
    static constexpr double SINGLE_EFFECT_SPACING = 0.06;

    engine::Handle<AudioSource> m_BackAudio;
    engine::Handle<AudioSource> m_EnvAudio;
    engine::Handle<AudioSource> m_SceneBackAudio;
    std::vector<engine::Handle<AudioSource>> m_Sources;
    float BGM_Vol = 1;
    float ThreeD_Vol = 0.6f;
    float Effect_Vol = 0.6f;
    float Env_Vol = 0.5f;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> sounds;
    double time = -1;
    double time3d = -1;
    bool playIsLimited = false;

    std::string TypeName() const override { return "SoundManager"; }

    /// Background music; plays again `interrupt` seconds after it ends, then every 30 s gap.
    void PlayBacksound(const std::string& name, float interrupt);
    void PlayEnvsound(const std::string& name);
    void PlaySceneBacksound(const std::string& name);
    /// A one-shot at the manager's position. `vol` -1 means the effect volume; no name means the
    /// beat; an empty name plays nothing. While play is limited only `skipCheck` and the beat
    /// and interface sounds play.
    void PlayEffect(std::optional<std::string> name, float vol = -1, bool skipCheck = false);
    /// A one-shot at most every SINGLE_EFFECT_SPACING seconds.
    void PlaySingleEffect(const std::string& name);
    /// A positional effect on `go`'s own source.
    void Play3DEffect(const std::string& name, engine::GameObject* go, bool loop = false,
                      float maxDistance = 50, float timeOffset = 0);
    /// Stops every source of this manager playing the clip of `name`.
    void Stop(const std::string& name);
    void PauseMainSenceSound();
    void ResumeOrRestartMainSenceSound(bool isResume);
    /// Volumes between 0 and 1; others are ignored.
    void SetBGMVol(float v);
    void SetEffectVol(float v);
    void SaveVol();
    /// The background source.
    AudioSource* GetSoundSource() const { return m_BackAudio.Get(); }

    /// The clip at `path`, loaded once; null when missing.
    std::shared_ptr<AudioClip> GetClip(const std::string& path);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    AudioSource* EnsureSource(engine::Handle<AudioSource>& slot, const char* name);
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume);
    void StopPositional();
    void Compact();
};

}  // namespace BaseFramework::Client
