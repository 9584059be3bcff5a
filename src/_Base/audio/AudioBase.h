#pragma once

// The game's two sound channels: a channel is a component with one audio source that plays one
// clip at a time, by name, from the resource folder "Audio/". Clips load on first use and stay
// cached for every channel; a missing clip is logged once and stays silent.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"

namespace BaseFramework {

class AudioBase : public engine::Component {
  public:
    /// Clips by name, shared by every channel of the application; a name whose clip is missing
    /// maps to null so it is looked for (and logged) only once.
    struct ClipCache {
        std::unordered_map<std::string, std::shared_ptr<engine::audio::AudioClip>> clips;
    };

    engine::Handle<engine::audio::AudioSource> _audioSource;

    /// Plays the clip of that name (nothing when there is none).
    void Play(std::string_view name, bool isLoop = false);
    /// Stops what is playing and plays `clip`; a null clip does nothing.
    void Play(const std::shared_ptr<engine::audio::AudioClip>& clip, bool isLoop = false);
    void Stop();
    /// The cached clip of `name`, loading "Audio/" + name on first use; null when missing.
    std::shared_ptr<engine::audio::AudioClip> GetAudioClip(std::string_view name);

    /// True when the channel has no source or its source is muted.
    bool mute() const;
    void SetMute(bool muted);
    /// True when the channel has no source or is not playing.
    bool pause() const;
    void SetPause(bool paused);

    static ClipCache& _audioClips();

    std::string TypeName() const override { return "AudioBase"; }

  protected:
    void Awake() override;
    /// How this channel's clips are held when it loads them: effects decoded whole.
    virtual engine::audio::ClipLoad clipLoad() const { return engine::audio::ClipLoad::Decoded; }
};

class AudioSound : public AudioBase {
  public:
    std::string TypeName() const override { return "AudioSound"; }
};

class AudioMusic : public AudioBase {
  public:
    std::string TypeName() const override { return "AudioMusic"; }

  protected:
    /// Music is long and plays one piece at a time: streamed from its file, not decoded whole.
    engine::audio::ClipLoad clipLoad() const override { return engine::audio::ClipLoad::Streamed; }
};

}  // namespace BaseFramework
