#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/GameObject.h"

namespace engine::audio {

class Mixer;
class StreamDecoder;

/// How a clip is held. Decoded clips sit in memory whole and any number of sources play them at
/// once; a streamed clip keeps only its decoder and reads the file while it plays (long music:
/// a minute of decoded stereo is 10 MB), and one streamed clip plays at a time in the whole
/// application.
enum class ClipLoad { Decoded, Streamed };

/// A sound (OGG or WAV). Immutable once loaded; shared by every source that plays it.
class AudioClip {
  public:
    /// A clip of the silent backend: a name and a length, no sound.
    AudioClip(std::string name, double lengthSeconds, ClipLoad load);
    /// A decoded clip: its samples in the device format.
    AudioClip(std::string name, std::vector<int16_t> samples);
    /// A streamed clip: its decoder, which plays it from the file's bytes.
    AudioClip(std::string name, std::unique_ptr<StreamDecoder> decoder);
    /// Stops whatever plays it.
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    double length() const { return length_; }
    bool streamed() const { return streamed_; }
    /// The decoded samples (null for a streamed clip and with the silent backend).
    const std::vector<int16_t>* samples() const { return decoded_ ? &samples_ : nullptr; }
    /// The streamed clip's decoder (null otherwise and with the silent backend).
    StreamDecoder* decoder() const { return decoder_.get(); }

    /// Opens a file. Null, with a log line, when it is missing or unreadable. With the silent
    /// backend the clip keeps only its name and length.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string name,
                                               ClipLoad load = ClipLoad::Decoded);

  private:
    std::string name_;
    double length_;
    std::vector<int16_t> samples_;
    bool decoded_ = false;
    std::unique_ptr<StreamDecoder> decoder_;
    bool streamed_ = false;
};

class AudioSource;

/// The application's audio output: our mixer on SDL's sound device (44.1 kHz stereo, 16-bit),
/// or the silent device (headless runs, or no device), picked once when it opens
/// (AudioDevice.h). Playback state is the same with both: a source is playing from Play until
/// Stop or until a non-looping clip's length has passed on the unscaled clock, so tests need no
/// device. Decoded clips play on the mixer's channels, streamed clips on its one stream, decoded
/// piecewise in the device's callback.
class AudioSystem {
  public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Current();

    /// Picks the device (once). With `silent`, or when no device opens, audio stays silent.
    void Open(bool silent);
    bool silent() const { return device_->silent(); }
    bool opened() const { return opened_; }
    /// The device picked at Open (silent until then).
    AudioDevice& device() { return *device_; }

    /// The one music stream (internal to AudioSource): `source` takes it over, stopping the
    /// source that had it; Release gives it up when `source` still has it.
    void TakeStream(AudioSource* source);
    void ReleaseStream(const AudioSource* source);
    bool HasStream(const AudioSource* source) const;
    /// Starts `clip` from its beginning on the stream. False when its decoder can't rewind.
    bool PlayStream(const AudioClip& clip, bool loop, float volume);

    /// Mixes the next `frames` stereo frames of what plays into `out`, as the device's callback
    /// does; silence with the silent device. The device keeps playing meanwhile, and what one
    /// takes the other does not get: tests read levels from here, not sample positions.
    void Render(int16_t* out, int frames) { device_->Render(out, frames); }

  private:
    friend class AudioClip;
    /// Each frame: a stream whose data went bad in the callback stops, with a log line.
    void CheckStream();

    bool opened_ = false;
    std::unique_ptr<AudioDevice> device_;
    Handle<AudioSource> streamOwner_;
    std::string streamClip_;  // the name of the clip on the stream, for the log
    int checkSystem_ = -1;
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
    static AudioSystem* System();
    void ApplyVolume();
    void ReleaseChannel();
    /// Another source took the music stream: this one has stopped.
    void LoseStream();

    bool started_ = false;
    bool paused_ = false;
    bool mute_ = false;
    double startedAt_ = 0;  // unscaled clock time at which position 0 was played
    double pausedAt_ = 0;
    int channel_ = -1;
};

}  // namespace engine::audio
