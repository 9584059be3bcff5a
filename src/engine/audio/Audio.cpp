/*
 * Plays sound through one SDL device, or only keeps track of playback when there is none. LoadFile
 * builds a clip to suit the output: name and length when silent, otherwise decoded samples or a
 * stream decoder. AudioSource::Play sends a decoded clip to a free mixer channel and a streamed
 * one to the single stream, while isPlaying and time are worked out from the clock, not the mixer.
 * SDL calls the mixer from its own thread, so the main thread takes the device lock before
 * changing what plays. Open has to come before the first LoadFile or Play, either of which
 * otherwise settles the system on silent for good.
 */
#include "engine/audio/Audio.h"

#include <cstdlib>
#include <filesystem>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/Mixer.h"
#include "engine/core/App.h"

namespace engine::audio {

namespace {

void LogLine(LogType type, const std::string& line) {
    if (App* app = App::TryCurrent()) app->console().Write(type, line);
}

/// Length of a clip file when no device decodes it: WAV from its header, other formats unknown
/// (played for one second so a one-shot still ends).
double SilentLength(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[44] = {};
    if (!in.read(header, sizeof header)) return 1.0;
    if (std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "WAVE") return 1.0;
    // WAV stores numbers low byte first. The cast to uint8_t comes first because char may be
    // signed, and a byte from 0x80 up would otherwise fill the higher bits with ones. Bytes 10 B1
    // 02 00 give 0x2B110, which is 176400.
    auto u32 = [&](int at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(header[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 3])) << 24;
    };
    // Offset 28 holds the bytes per second. At 176400, a file of 352844 bytes lasts (352844 - 44)
    // / 176400 = 2 seconds.
    const uint32_t byteRate = u32(28);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<double>(in.tellg());
    // Avoids a division by zero and a zero or negative length; a failed tellg gives -1 and lands
    // here too.
    if (byteRate == 0 || size <= 44) return 1.0;
    return (size - 44) / byteRate;
}

// An empty file counts as read; judging the content is left to the decoders.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// The systems whose device is open: a clip going away tells each of them.
std::vector<AudioSystem*>& OpenSystems() {
    static std::vector<AudioSystem*> open;
    return open;
}

}  // namespace

// decoded_ stays false, so samples() returns null and Play asks for no channel.
AudioClip::AudioClip(std::string name, double lengthSeconds, ClipLoad load)
    : name_(std::move(name)), length_(lengthSeconds), streamed_(load == ClipLoad::Streamed) {}

// Samples are interleaved, so 88200 values in stereo are 44100 frames, or 1 second at 44.1 kHz.
// length_ must stay declared before samples_ in the class: members are initialised in that order,
// and the size has to be read before the vector is moved away.
AudioClip::AudioClip(std::string name, std::vector<int16_t> samples)
    : name_(std::move(name)),
      length_(static_cast<double>(samples.size() / kDeviceChannels) / kDeviceRate),
      samples_(std::move(samples)),
      decoded_(true) {}

// Here too length_ has to be declared before decoder_, or the length would be asked of a pointer
// already moved from and come out as 0.
AudioClip::AudioClip(std::string name, std::unique_ptr<StreamDecoder> decoder)
    : name_(std::move(name)),
      length_(decoder ? decoder->length() : 0),
      decoder_(std::move(decoder)),
      streamed_(true) {}

// This body runs before the members are destroyed, so the samples and decoder still exist while
// each open system lets go of them.
AudioClip::~AudioClip() {
    // A clip freed while it plays stops there: the mixer holds no reference of its own.
    for (AudioSystem* sys : OpenSystems()) sys->Forget(*this);
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string name,
                                               ClipLoad load) {
    AudioSystem& sys = AudioSystem::Current();
    if (!sys.opened()) sys.Open(true);
    if (sys.silent()) {
        // The silent path still opens the file, so a missing one returns null just as it does with
        // a device. The content isn't checked beyond the header read for the length.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be read");
            return nullptr;
        }
        return std::make_shared<AudioClip>(std::move(name), SilentLength(path), load);
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be read");
        return nullptr;
    }
    std::string why;
    if (load == ClipLoad::Streamed) {
        // The file's bytes move into the decoder, so streaming doesn't go back to the disk.
        auto decoder = StreamDecoder::Open(std::move(bytes), why);
        if (!decoder) {
            LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be opened: " + why);
            return nullptr;
        }
        return std::make_shared<AudioClip>(std::move(name), std::move(decoder));
    }
    Pcm samples;
    if (!DecodeWhole(std::move(bytes), samples, why)) {
        LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be decoded: " + why);
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(samples));
}

AudioSystem::AudioSystem() = default;

// mixer_ is freed only after this body, so the pointer the callback holds stays valid until the
// device is closed.
AudioSystem::~AudioSystem() {
    if (!device_) return;
    // Closing waits for a callback in progress; after it nothing reads the clips.
    SDL_CloseAudioDevice(device_);
    std::erase(OpenSystems(), this);
    // The per-frame check captured this system and must not outlive it.
    if (App* app = App::TryCurrent()) app->RemoveSystem(checkSystem_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioSystem& AudioSystem::Current() {
    return App::Current().State<AudioSystem>();
}

namespace {

/// Whether a sound output can exist at all: a sound card, a sound server, or a driver the user
/// named. Without one, SDL's probing of every backend (ALSA reads its whole configuration) costs
/// a tenth of a second of start-up for nothing.
bool SoundOutputPossible() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    // With an error code, a path that can't be examined reads as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::filesystem::path dir(run);
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(dir / socket, ec)) return true;
    }
    return false;
}

}  // namespace

void AudioSystem::Open(bool silent) {
    if (opened_) return;
    // Set before anything is tried, so a failed attempt is not repeated; device_ then stays 0,
    // which is what silent() reports.
    opened_ = true;
    if (silent) {
        LogLine(LogType::Log, "Audio: silent");
        return;
    }
    if (!SoundOutputPossible()) {
        LogLine(LogType::Log, "Audio: no sound card or sound server, silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogLine(LogType::Warning, std::string("Audio: no device, silent (") + SDL_GetError() + ")");
        return;
    }
    // Held locally until the device opens: on failure it is freed on return and mixer_ stays null.
    auto mixer = std::make_unique<Mixer>();
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = 1024;  // 23 ms: short enough to follow a tap, long enough not to stutter
    // Captures nothing, as SDL needs a plain function pointer; the mixer arrives through userdata.
    // A frame is two 16-bit samples, 4 bytes, so a buffer of 4096 bytes asks for 1024 frames. SDL
    // already holds the device lock during the callback, so none is taken here.
    want.callback = [](void* mixer, Uint8* out, int bytes) {
        static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(out),
                                        bytes / (kDeviceChannels * 2));
    };
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, and the mixer always
    // writes this one format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        LogLine(LogType::Warning, std::string("Audio: no device, silent (") + SDL_GetError() + ")");
        // Balances the successful init above, because the destructor skips its own quit when
        // device_ is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Moving the pointer leaves the Mixer where it is, so the address given to SDL as userdata
    // still holds.
    mixer_ = std::move(mixer);
    used_.assign(Mixer::kVoices, false);
    OpenSystems().push_back(this);
    checkSystem_ = App::Current().AddSystem(FramePhase::Late, [this] { CheckStream(); });
    // SDL opens a device paused. It is started last, once the mixer, the channel list and the
    // stream check are in place.
    SDL_PauseAudioDevice(device_, 0);
}

namespace {

/// Holds the device's lock while the main thread changes what the callback reads.
class Locked {
  public:
    explicit Locked(uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~Locked() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    // A copy would unlock the device a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    uint32_t device_;
};

}  // namespace

// Hands out the lowest free channel. The callback doesn't read used_, so no lock is needed.
int AudioSystem::AcquireChannel() {
    if (!device_) return -1;
    for (size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            return static_cast<int>(i);
        }
    }
    return -1;  // all busy: the source plays silently
}

// A channel of -1, as AcquireChannel returns when it has none, is ignored.
void AudioSystem::ReleaseChannel(int channel) {
    if (!device_ || channel < 0 || channel >= static_cast<int>(used_.size())) return;
    {
        // The voice is stopped before the channel is marked free, so its next user starts on a
        // quiet one. The lock covers only the mixer call.
        Locked lock(device_);
        mixer_->Stop(channel);
    }
    used_[static_cast<size_t>(channel)] = false;
}

void AudioSystem::PlayChannel(int channel, const AudioClip& clip, bool loop, float volume) {
    if (!device_ || !clip.samples()) return;
    Locked lock(device_);
    mixer_->Play(channel, clip.samples(), loop, volume);
}

void AudioSystem::SetChannelVolume(int channel, float volume) {
    if (!device_) return;
    Locked lock(device_);
    mixer_->SetVolume(channel, volume);
}

void AudioSystem::PauseChannel(int channel, bool paused) {
    if (!device_) return;
    Locked lock(device_);
    mixer_->SetPaused(channel, paused);
}

// The new owner is recorded first, then the old one is marked as stopped. The mixer isn't touched
// here: PlayStream, which Play calls next, replaces what is on the stream. A source taking the
// stream again must not be marked as stopped, hence the second test.
void AudioSystem::TakeStream(AudioSource* source) {
    AudioSource* previous = streamOwner_.Get();
    streamOwner_ = source;
    if (previous && previous != source) previous->LoseStream();
}

void AudioSystem::ReleaseStream(const AudioSource* source) {
    // Sources call this on every stop, whatever they play; without the test, one that had lost the
    // stream would silence the new owner's music.
    if (streamOwner_.Get() != source) return;
    streamOwner_ = nullptr;
    if (!device_) return;
    Locked lock(device_);
    mixer_->StopStream();
}

bool AudioSystem::HasStream(const AudioSource* source) const {
    return source && streamOwner_.Get() == source;
}

bool AudioSystem::PlayStream(const AudioClip& clip, bool loop, float volume) {
    // Not a failure: without a device the source still plays by the clock.
    if (!device_ || !clip.decoder()) return true;
    streamClip_ = clip.name();
    Locked lock(device_);
    // Done under the lock because the callback may be reading from this same decoder. If it fails,
    // the stream is stopped so that an earlier clip doesn't play on under the new owner.
    if (!clip.decoder()->Rewind()) {
        mixer_->StopStream();
        return false;
    }
    mixer_->PlayStream(clip.decoder(), loop, volume);
    return true;
}

void AudioSystem::SetStreamVolume(float volume) {
    if (!device_) return;
    Locked lock(device_);
    mixer_->SetStreamVolume(volume);
}

void AudioSystem::PauseStream(bool paused) {
    if (!device_) return;
    Locked lock(device_);
    mixer_->SetStreamPaused(paused);
}

void AudioSystem::Render(int16_t* out, int frames) {
    if (!device_) {
        std::fill_n(out, static_cast<size_t>(frames) * kDeviceChannels, int16_t{0});
        return;
    }
    // Mix moves the playing positions on, and the callback works on the same ones.
    Locked lock(device_);
    mixer_->Mix(out, frames);
}

void AudioSystem::Forget(const AudioClip& clip) {
    if (!device_) return;
    Locked lock(device_);
    // One of the two pointers is null for a decoded or streamed clip, and both are for a silent
    // one.
    mixer_->Forget(clip.samples(), clip.decoder());
}

void AudioSystem::CheckStream() {
    // Asked before locking, so a frame without a failure doesn't take the device lock here.
    if (!mixer_ || !mixer_->TakeStreamFailure()) return;
    std::string why;
    {
        Locked lock(device_);
        // A stream replaced since its failure is not the one that failed.
        const StreamDecoder* failed = mixer_->streamDecoder();
        if (!failed || !failed->failed()) return;
        // The text is copied while the decoder can't change; the log line is written after the
        // lock is gone, so it doesn't hold up the callback.
        why = failed->error();
        mixer_->StopStream();
    }
    LogLine(LogType::Error, "Audio clip '" + streamClip_ + "' stopped: " + why);
    // The owner's flags are cleared as well, since by the clock alone a looping source would go on
    // reporting that it plays.
    if (AudioSource* owner = streamOwner_.Get()) owner->LoseStream();
    streamOwner_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

AudioSource::~AudioSource() {
    ReleaseChannel();
}

double AudioSource::Now() const {
    return App::Current().clock().unscaledTime();
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    ReleaseChannel();
}

// The stream is given up before the channel test, because a source playing a streamed clip has
// channel_ at -1. Repeated calls are harmless, so Stop, OnDestroy and the destructor can each make
// one.
void AudioSource::ReleaseChannel() {
    AudioSystem* sys = System();
    if (sys) sys->ReleaseStream(this);
    if (channel_ < 0) return;
    if (sys) sys->ReleaseChannel(channel_);
    channel_ = -1;
}

// Clears flags only; the system has already dealt with the stream or is about to hand it on.
void AudioSource::LoseStream() {
    started_ = false;
    paused_ = false;
}

// May return null, unlike AudioSystem::Current(), so a source can be stopped or destroyed when
// there is no application or audio system.
AudioSystem* AudioSource::System() {
    App* app = App::TryCurrent();
    return app ? app->FindState<AudioSystem>() : nullptr;
}

// Called by SetMute. Writing the public volume field alone reaches the mixer at the next Play or
// SetMute.
void AudioSource::ApplyVolume() {
    const float level = mute_ ? 0.0f : volume;
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->SetChannelVolume(channel_, level);
    if (sys->HasStream(this)) sys->SetStreamVolume(level);
}

void AudioSource::Play() {
    if (!clip) return;
    // Gives back the channel or stream of the previous run, so a source never holds two.
    Stop();
    // Set before any output is found: with no device or no free channel the source still counts as
    // playing and runs its length in silence.
    started_ = true;
    paused_ = false;
    startedAt_ = Now();
    AudioSystem& sys = AudioSystem::Current();
    if (!sys.opened()) sys.Open(true);
    const float level = mute_ ? 0.0f : volume;
    if (clip->streamed()) {
        sys.TakeStream(this);
        if (!sys.PlayStream(*clip, loop, level))
            LogLine(LogType::Warning, "Audio clip '" + clip->name() + "' couldn't be played");
    } else if (clip->samples()) {
        channel_ = sys.AcquireChannel();
        if (channel_ >= 0) sys.PlayChannel(channel_, *clip, loop, level);
    }
}

void AudioSource::Stop() {
    started_ = false;
    paused_ = false;
    ReleaseChannel();
}

void AudioSource::Pause() {
    // A one-shot that has run out is no longer playing, so it can't be paused.
    if (!isPlaying()) return;
    paused_ = true;
    pausedAt_ = Now();
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->PauseChannel(channel_, true);
    if (sys->HasStream(this)) sys->PauseStream(true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Moves the start forward by the length of the pause. Started at 10, paused at 13 and resumed
    // at 18, it becomes 15, so the position is 3 seconds both before and after.
    startedAt_ += Now() - pausedAt_;
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->PauseChannel(channel_, false);
    if (sys->HasStream(this)) sys->PauseStream(false);
}

// The end of a one-shot is only computed here: no field changes, and its channel stays taken until
// Stop, Play, disabling or destruction.
bool AudioSource::isPlaying() const {
    if (!started_ || paused_ || !clip) return false;
    if (loop) return true;
    return Now() - startedAt_ < clip->length();
}

double AudioSource::time() const {
    if (!started_ || !clip) return 0;
    // While paused, the time of the pause stands in for the present, which holds the position
    // still.
    const double elapsed = (paused_ ? pausedAt_ : Now()) - startedAt_;
    // A loop of 2.5 seconds is at 1.0 after 6 seconds. A zero length is kept out because fmod by 0
    // gives NaN; it falls through to the minimum below.
    if (loop && clip->length() > 0) return std::fmod(elapsed, clip->length());
    return std::min(elapsed, clip->length());
}

void AudioSource::SetMute(bool m) {
    // volume itself is left alone, so unmuting brings back the earlier level.
    mute_ = m;
    ApplyVolume();
}

}  // namespace engine::audio
