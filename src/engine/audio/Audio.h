#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::audio {

/// How a clip is held. Decoded clips sit in memory whole and any number of sources play them at
/// once; a streamed clip keeps only its decoder and reads the file while it plays (long music:
/// a minute of decoded stereo is 10 MB), and one streamed clip plays at a time in the whole
/// application.
enum class ClipLoad { Decoded, Streamed };

/// A sound (OGG or WAV). Immutable once loaded; shared by every source that plays it.
class AudioClip {
  public:
    /// A decoded clip (`chunk` null with the silent backend).
    AudioClip(std::string name, double lengthSeconds, Mix_Chunk* chunk);
    /// A streamed clip (`music` null with the silent backend).
    AudioClip(std::string name, double lengthSeconds, ClipLoad load, Mix_Music* music);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    double length() const { return length_; }
    Mix_Chunk* chunk() const { return chunk_; }
    Mix_Music* music() const { return music_; }
    bool streamed() const { return streamed_; }

    /// Opens a file. Null, with a log line, when it is missing or unreadable. With the silent
    /// backend the clip keeps only its name and length.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string name,
                                               ClipLoad load = ClipLoad::Decoded);

  private:
    std::string name_;
    double length_;
    Mix_Chunk* chunk_ = nullptr;
    Mix_Music* music_ = nullptr;
    bool streamed_ = false;
};

class AudioSource;

/// The application's audio output: SDL_mixer on the sound device, or silent (headless runs, or
/// no device). Playback state is the same in both: a source is playing from Play until Stop or
/// until a non-looping clip's length has passed on the unscaled clock, so tests need no device.
/// Streamed clips play on SDL_mixer's music stream, decoded clips on its channels.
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
    /// The one music stream (internal to AudioSource): `source` takes it over, stopping the
    /// source that had it; Release gives it up when `source` still has it.
    void TakeStream(AudioSource* source);
    void ReleaseStream(const AudioSource* source);
    bool HasStream(const AudioSource* source) const;

  private:
    bool opened_ = false;
    bool device_ = false;
    int channels_ = 0;
    std::vector<bool> used_;
    Handle<AudioSource> streamOwner_;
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
    friend class AudioSystem;
    double Now() const;
    void ApplyVolume();
    void ReleaseChannel();
    /// Another source took the music stream: this one has stopped.
    void LoseStream();
    /// Whether this source plays on the device's music stream now.
    bool StreamIsMine() const;

    bool started_ = false;
    bool paused_ = false;
    bool mute_ = false;
    double startedAt_ = 0;  // unscaled clock time at which position 0 was played
    double pausedAt_ = 0;
    int channel_ = -1;
};

}  // namespace engine::audio
