#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _SDL_AudioStream SDL_AudioStream;

namespace engine::audio {

/// The one format sound is mixed and played in: 44.1 kHz, interleaved stereo, signed 16-bit in
/// the machine's byte order. Every clip is converted to it once, when it is loaded or decoded.
constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

/// A decoded clip's samples in the device format.
using Pcm = std::vector<int16_t>;

/// Reads a clip file (WAV, or OGG Vorbis) piece by piece and hands out its sound in the device
/// format, resampled and channel-mapped. Holds the file's bytes (compressed, for Vorbis), never
/// its decoded sound. Read runs on the audio thread: it does no file I/O and keeps its buffers.
class StreamDecoder {
  public:
    /// Null, with `why`, when `bytes` is neither a WAV nor an OGG Vorbis file, or its headers
    /// are damaged or cut short.
    static std::unique_ptr<StreamDecoder> Open(std::vector<uint8_t> bytes, std::string& why);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    /// Seconds of sound in the file (at its own rate).
    double length() const;
    /// Goes back to the first sample and forgets any failure. False when the file can't.
    bool Rewind();
    /// Writes up to `frames` device frames to `out` and returns how many it wrote; fewer means
    /// the sound ended or failed(). With `loop`, the end runs on into the start with no gap.
    int Read(int16_t* out, int frames, bool loop);
    /// The data went bad while decoding (a corrupt or cut-off page); Read gives nothing more.
    bool failed() const { return failed_; }
    /// What went wrong, for a log line (main thread, after failed()).
    std::string error() const;

    struct Source;

  private:
    explicit StreamDecoder(std::unique_ptr<Source> source, SDL_AudioStream* convert);
    int SourceFrameBytes() const;
    /// Mono to stereo in raw_: returns the bytes it now holds.
    int Widen(int bytes);

    std::unique_ptr<Source> source_;
    SDL_AudioStream* convert_;
    std::array<uint8_t, 8192> raw_{};  // one piece of the file's samples, before conversion
    bool drained_ = false;             // the file's end went into the converter
    int64_t inFrames_ = 0;             // source frames put into the converter since the start
    int64_t outFrames_ = 0;            // device frames given out since the start
    bool widen_ = false;               // mono 16-bit: each sample doubled before the converter
    bool failed_ = false;
    int errorCode_ = 0;
};

/// Decodes a whole file to the device format. False, with `why`, when it can't be opened or
/// its data is damaged or cut short.
bool DecodeWhole(std::vector<uint8_t> bytes, Pcm& out, std::string& why);

/// Sums what plays into the device's buffers. Voices play decoded clips (any number at once
/// share one clip's samples); the stream plays one StreamDecoder. The main thread changes them
/// only while the device is locked; Mix runs in the device's callback. Neither the samples nor
/// the decoder are owned: whoever frees them first makes the mixer forget them.
class Mixer {
  public:
    static constexpr int kVoices = 32;

    void Play(int voice, const Pcm* samples, bool loop, float volume);
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    void SetPaused(int voice, bool paused);
    bool playing(int voice) const;

    /// `decoder` plays from where it stands (Rewind it first to start over).
    void PlayStream(StreamDecoder* decoder, bool loop, float volume);
    void StopStream();
    void SetStreamVolume(float volume) { stream_.volume = Level(volume); }
    void SetStreamPaused(bool paused) { stream_.paused = paused; }
    bool streamPlaying() const { return stream_.decoder && !stream_.ended; }
    StreamDecoder* streamDecoder() const { return stream_.decoder; }
    /// True once after the stream's data went bad in Mix (it stopped there); the main thread
    /// polls it without the lock to say so.
    bool TakeStreamFailure() { return streamFailed_.exchange(false); }

    /// Stops every voice playing `samples` and the stream when it plays `decoder`.
    void Forget(const Pcm* samples, const StreamDecoder* decoder);

    /// The next `frames` stereo frames: every voice and the stream at its volume, summed and
    /// saturated to 16 bits. No allocation.
    void Mix(int16_t* out, int frames);

  private:
    static float Level(float volume);
    static constexpr int kBlock = 1024;

    struct Voice {
        const Pcm* samples = nullptr;
        size_t frame = 0;
        bool loop = false;
        bool paused = false;
        float volume = 1;
    };
    struct Stream {
        StreamDecoder* decoder = nullptr;
        bool loop = false;
        bool paused = false;
        bool ended = false;
        float volume = 1;
    };
    std::array<Voice, kVoices> voices_{};
    Stream stream_;
    std::atomic<bool> streamFailed_{false};
    std::array<float, kBlock * kDeviceChannels> sum_{};
    std::array<int16_t, kBlock * kDeviceChannels> piece_{};
};

}  // namespace engine::audio
