#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"

namespace engine::audio {

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// Whether a sound output can exist at all: a sound card, a sound server, or a driver the user
/// named. Without one, SDL's probing of every backend (ALSA reads its whole configuration) costs
/// a tenth of a second of start-up for nothing.
bool SoundOutputPossible() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::filesystem::path dir(run);
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(dir / socket, ec)) return true;
    }
    return false;
}

/// Holds the device's lock while the main thread changes what the callback reads.
class Locked {
  public:
    explicit Locked(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~Locked() { SDL_UnlockAudioDevice(device_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

/// Our mixer in SDL's audio callback. The callback reads only what the main thread hands the
/// mixer under the device's lock, allocates nothing and reads no file.
class SdlDevice final : public AudioDevice {
  public:
    SdlDevice(SDL_AudioDeviceID device, std::unique_ptr<Mixer> mixer)
        : device_(device), mixer_(std::move(mixer)), used_(Mixer::kVoices, false) {
        SDL_PauseAudioDevice(device_, 0);
    }
    ~SdlDevice() override {
        // Closing waits for a callback in progress; after it nothing reads the clips.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    bool silent() const override { return false; }

    std::shared_ptr<AudioClip> Load(const std::string& path, std::string name,
                                    ClipLoad load) override {
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes)) {
            AudioLog(LogType::Error, "Audio clip '" + path + "' couldn't be read");
            return nullptr;
        }
        std::string why;
        if (load == ClipLoad::Streamed) {
            auto decoder = StreamDecoder::Open(std::move(bytes), why);
            if (!decoder) {
                AudioLog(LogType::Error, "Audio clip '" + path + "' couldn't be opened: " + why);
                return nullptr;
            }
            return std::make_shared<AudioClip>(std::move(name), std::move(decoder));
        }
        Pcm samples;
        if (!DecodeWhole(std::move(bytes), samples, why)) {
            AudioLog(LogType::Error, "Audio clip '" + path + "' couldn't be decoded: " + why);
            return nullptr;
        }
        return std::make_shared<AudioClip>(std::move(name), std::move(samples));
    }

    int AcquireChannel() override {
        for (size_t i = 0; i < used_.size(); ++i) {
            if (!used_[i]) {
                used_[i] = true;
                return static_cast<int>(i);
            }
        }
        return -1;  // all busy: the source plays silently
    }
    void ReleaseChannel(int channel) override {
        if (channel < 0 || channel >= static_cast<int>(used_.size())) return;
        {
            Locked lock(device_);
            mixer_->Stop(channel);
        }
        used_[static_cast<size_t>(channel)] = false;
    }
    void PlayChannel(int channel, const AudioClip& clip, bool loop, float volume) override {
        if (!clip.samples()) return;
        Locked lock(device_);
        mixer_->Play(channel, clip.samples(), loop, volume);
    }
    void SetChannelVolume(int channel, float volume) override {
        Locked lock(device_);
        mixer_->SetVolume(channel, volume);
    }
    void PauseChannel(int channel, bool paused) override {
        Locked lock(device_);
        mixer_->SetPaused(channel, paused);
    }

    bool PlayStream(const AudioClip& clip, bool loop, float volume) override {
        if (!clip.decoder()) return true;
        Locked lock(device_);
        if (!clip.decoder()->Rewind()) {
            mixer_->StopStream();
            return false;
        }
        mixer_->PlayStream(clip.decoder(), loop, volume);
        return true;
    }
    void StopStream() override {
        Locked lock(device_);
        mixer_->StopStream();
    }
    void SetStreamVolume(float volume) override {
        Locked lock(device_);
        mixer_->SetStreamVolume(volume);
    }
    void PauseStream(bool paused) override {
        Locked lock(device_);
        mixer_->SetStreamPaused(paused);
    }
    std::optional<std::string> TakeStreamFailure() override {
        if (!mixer_->TakeStreamFailure()) return std::nullopt;
        Locked lock(device_);
        // A stream replaced since its failure is not the one that failed.
        const StreamDecoder* failed = mixer_->streamDecoder();
        if (!failed || !failed->failed()) return std::nullopt;
        std::string why = failed->error();
        mixer_->StopStream();
        return why;
    }

    void Render(int16_t* out, int frames) override {
        Locked lock(device_);
        mixer_->Mix(out, frames);
    }
    void Forget(const AudioClip& clip) override {
        Locked lock(device_);
        mixer_->Forget(clip.samples(), clip.decoder());
    }

  private:
    SDL_AudioDeviceID device_;
    std::unique_ptr<Mixer> mixer_;
    std::vector<bool> used_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlDevice() {
    if (!SoundOutputPossible()) {
        AudioLog(LogType::Log, "Audio: no sound card or sound server, silent");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        AudioLog(LogType::Warning,
                 std::string("Audio: no device, silent (") + SDL_GetError() + ")");
        return nullptr;
    }
    auto mixer = std::make_unique<Mixer>();
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = 1024;  // 23 ms: short enough to follow a tap, long enough not to stutter
    want.callback = [](void* mixer, Uint8* out, int bytes) {
        static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(out),
                                        bytes / (kDeviceChannels * 2));
    };
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, and the mixer always
    // writes this one format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        AudioLog(LogType::Warning,
                 std::string("Audio: no device, silent (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlDevice>(device, std::move(mixer));
}

}  // namespace engine::audio
