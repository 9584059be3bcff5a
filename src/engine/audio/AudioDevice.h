#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Console.h"

namespace engine::audio {

class AudioClip;
enum class ClipLoad;

/// What makes the sound the sources ask for: the mixer on SDL's sound device, or the silent
/// device of headless runs and machines without sound. The application picks one when its audio
/// opens and keeps it; the playback state the game reads (which source plays, for how long) is
/// kept above this, so it is the same with either. Main thread only.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    virtual bool silent() const = 0;
    /// Reads a clip file as this device plays it. Null, with a log line, when it is missing,
    /// unreadable or (where it is decoded) damaged.
    virtual std::shared_ptr<AudioClip> Load(const std::string& path, std::string name,
                                            ClipLoad load) = 0;

    /// A free voice for a decoded clip, or -1 (none free, or nothing to play on).
    virtual int AcquireChannel() = 0;
    virtual void ReleaseChannel(int channel) = 0;
    virtual void PlayChannel(int channel, const AudioClip& clip, bool loop, float volume) = 0;
    virtual void SetChannelVolume(int channel, float volume) = 0;
    virtual void PauseChannel(int channel, bool paused) = 0;

    /// Starts `clip` from its beginning on the one stream. False when its decoder can't rewind.
    virtual bool PlayStream(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void StopStream() = 0;
    virtual void SetStreamVolume(float volume) = 0;
    virtual void PauseStream(bool paused) = 0;
    /// Once after the stream's data went bad while playing: it has stopped; why, for a log line.
    virtual std::optional<std::string> TakeStreamFailure() = 0;

    /// Mixes the next `frames` stereo frames of what plays into `out` (silence when nothing
    /// can play).
    virtual void Render(int16_t* out, int frames) = 0;
    /// `clip` is going away: nothing may play it any more.
    virtual void Forget(const AudioClip& clip) = 0;
};

/// Plays nothing: clips keep only their name and length, Render gives silence.
std::unique_ptr<AudioDevice> MakeSilentDevice();

/// The mixer on SDL's default sound device. Null, with a log line saying why, when the machine
/// has no sound output or SDL cannot open it.
std::unique_ptr<AudioDevice> OpenSdlDevice();

/// Writes a line of the audio code to the current application's console (none: dropped).
void AudioLog(LogType type, const std::string& line);

}  // namespace engine::audio
