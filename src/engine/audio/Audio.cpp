#include "engine/audio/Audio.h"

#include <cstdlib>
#include <filesystem>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/App.h"

namespace engine::audio {

namespace {

constexpr int kChannels = 32;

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
    auto u32 = [&](int at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(header[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(header[at + 3])) << 24;
    };
    const uint32_t byteRate = u32(28);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<double>(in.tellg());
    if (byteRate == 0 || size <= 44) return 1.0;
    return (size - 44) / byteRate;
}

}  // namespace

AudioClip::AudioClip(std::string name, double lengthSeconds, Mix_Chunk* chunk)
    : name_(std::move(name)), length_(lengthSeconds), chunk_(chunk) {}

AudioClip::AudioClip(std::string name, double lengthSeconds, ClipLoad load, Mix_Music* music)
    : name_(std::move(name)),
      length_(lengthSeconds),
      music_(music),
      streamed_(load == ClipLoad::Streamed) {}

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
    // SDL_mixer halts a stream that is freed while it plays.
    if (music_) Mix_FreeMusic(music_);
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string name,
                                               ClipLoad load) {
    AudioSystem& sys = AudioSystem::Current();
    if (!sys.opened()) sys.Open(true);
    if (sys.silent()) {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be read");
            return nullptr;
        }
        return std::make_shared<AudioClip>(std::move(name), SilentLength(path), load, nullptr);
    }
    if (load == ClipLoad::Streamed) {
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        if (!music) {
            LogLine(LogType::Error,
                    "Audio clip '" + path + "' couldn't be opened: " + Mix_GetError());
            return nullptr;
        }
        const double length = Mix_MusicDuration(music);
        return std::make_shared<AudioClip>(std::move(name), length > 0 ? length : 0, load, music);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        LogLine(LogType::Error, "Audio clip '" + path + "' couldn't be decoded: " + Mix_GetError());
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    double length = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0) {
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
        length = static_cast<double>(chunk->alen) /
                 (static_cast<double>(freq) * channels * std::max(bytes, 1));
    }
    return std::make_shared<AudioClip>(std::move(name), length, chunk);
}

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
    if (device_) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

AudioSystem& AudioSystem::Current() {
    return App::Current().State<AudioSystem>();
}

namespace {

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

}  // namespace

void AudioSystem::Open(bool silent) {
    if (opened_) return;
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
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogLine(LogType::Warning, std::string("Audio: no device, silent (") + Mix_GetError() + ")");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    channels_ = Mix_AllocateChannels(kChannels);
    used_.assign(static_cast<size_t>(channels_), false);
    device_ = true;
}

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

void AudioSystem::ReleaseChannel(int channel) {
    if (!device_ || channel < 0 || channel >= static_cast<int>(used_.size())) return;
    Mix_HaltChannel(channel);
    used_[static_cast<size_t>(channel)] = false;
}

void AudioSystem::TakeStream(AudioSource* source) {
    AudioSource* previous = streamOwner_.Get();
    streamOwner_ = source;
    if (previous && previous != source) previous->LoseStream();
}

void AudioSystem::ReleaseStream(const AudioSource* source) {
    if (streamOwner_.Get() != source) return;
    streamOwner_ = nullptr;
    if (device_) Mix_HaltMusic();
}

bool AudioSystem::HasStream(const AudioSource* source) const {
    return source && streamOwner_.Get() == source;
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

void AudioSource::ReleaseChannel() {
    AudioSystem* sys = nullptr;
    if (App* app = App::TryCurrent()) sys = app->FindState<AudioSystem>();
    if (sys) sys->ReleaseStream(this);
    if (channel_ < 0) return;
    if (sys) sys->ReleaseChannel(channel_);
    channel_ = -1;
}

void AudioSource::LoseStream() {
    started_ = false;
    paused_ = false;
}

void AudioSource::ApplyVolume() {
    const int level = mute_ ? 0 : static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME);
    if (channel_ >= 0) Mix_Volume(channel_, level);
    if (App* app = App::TryCurrent()) {
        auto* sys = app->FindState<AudioSystem>();
        if (sys && !sys->silent() && sys->HasStream(this)) Mix_VolumeMusic(level);
    }
}

void AudioSource::Play() {
    if (!clip) return;
    Stop();
    started_ = true;
    paused_ = false;
    startedAt_ = Now();
    AudioSystem& sys = AudioSystem::Current();
    if (!sys.opened()) sys.Open(true);
    if (clip->streamed()) {
        sys.TakeStream(this);
        ApplyVolume();
        // Loops count plays through the clip; -1 is for ever.
        if (clip->music() && Mix_PlayMusic(clip->music(), loop ? -1 : 1) != 0)
            LogLine(LogType::Warning,
                    "Audio clip '" + clip->name() + "' couldn't be played: " + Mix_GetError());
    } else if (clip->chunk()) {
        channel_ = sys.AcquireChannel();
        if (channel_ >= 0) {
            ApplyVolume();
            Mix_PlayChannel(channel_, clip->chunk(), loop ? -1 : 0);
        }
    }
}

void AudioSource::Stop() {
    started_ = false;
    paused_ = false;
    ReleaseChannel();
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    paused_ = true;
    pausedAt_ = Now();
    if (channel_ >= 0) Mix_Pause(channel_);
    if (StreamIsMine()) Mix_PauseMusic();
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    startedAt_ += Now() - pausedAt_;
    if (channel_ >= 0) Mix_Resume(channel_);
    if (StreamIsMine()) Mix_ResumeMusic();
}

bool AudioSource::StreamIsMine() const {
    App* app = App::TryCurrent();
    auto* sys = app ? app->FindState<AudioSystem>() : nullptr;
    return sys && !sys->silent() && sys->HasStream(this);
}

bool AudioSource::isPlaying() const {
    if (!started_ || paused_ || !clip) return false;
    if (loop) return true;
    return Now() - startedAt_ < clip->length();
}

double AudioSource::time() const {
    if (!started_ || !clip) return 0;
    const double elapsed = (paused_ ? pausedAt_ : Now()) - startedAt_;
    if (loop && clip->length() > 0) return std::fmod(elapsed, clip->length());
    return std::min(elapsed, clip->length());
}

void AudioSource::SetMute(bool m) {
    mute_ = m;
    ApplyVolume();
}

}  // namespace engine::audio
