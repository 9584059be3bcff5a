#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

struct Mix_Chunk;

namespace engine::audio {

/// Decoded sound (OGG or WAV). Immutable once loaded; shared by every source that plays it.
class AudioClip {
  public:
    AudioClip(std::string name, double lengthSeconds, Mix_Chunk* chunk);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    double length() const { return length_; }
    Mix_Chunk* chunk() const { return chunk_; }

    /// Decodes a file. Null, with a log line, when it is missing or unreadable. With the silent
    /// backend the clip keeps only its name and length.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string name);

  private:
    std::string name_;
    double length_;
    Mix_Chunk* chunk_;
};

/// The application's audio output: SDL_mixer on the sound device, or silent (headless runs, or
/// no device). Playback state is the same in both: a source is playing from Play until Stop or
/// until a non-looping clip's length has passed on the unscaled clock, so tests need no device.
class AudioSystem {
  public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Current();

    /// Opens the device (once). With `silent`, or when no device opens, audio stays silent.
    void Open(bool silent);
    bool silent() const { return !device_; }
    bool opened() const { return opened_; }

    // Mixer channels for sources (internal to AudioSource).
    int AcquireChannel();
    void ReleaseChannel(int channel);

  private:
    bool opened_ = false;
    bool device_ = false;
    int channels_ = 0;
    std::vector<bool> used_;
};

/// A component that plays one clip at a time.
class AudioSource : public Component {
  public:
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    bool playOnAwake = false;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    /// Paused keeps the position; Play after Pause restarts from the beginning.
    bool isPaused() const { return paused_; }
    bool mute() const { return mute_; }
    void SetMute(bool m);
    /// Seconds into the clip (0 when stopped).
    double time() const;

    std::string TypeName() const override { return "AudioSource"; }

  protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    double Now() const;
    void ApplyVolume();
    void ReleaseChannel();

    bool started_ = false;
    bool paused_ = false;
    bool mute_ = false;
    double startedAt_ = 0;  // unscaled clock time at which position 0 was played
    double pausedAt_ = 0;
    int channel_ = -1;
};

}  // namespace engine::audio
