#include <algorithm>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/core/App.h"

namespace engine::audio {

void AudioLog(LogType type, const std::string& line) {
    if (App* app = App::TryCurrent()) app->console().Write(type, line);
}

namespace {

/// Length of a clip file when no device decodes it: WAV from its header, other formats unknown
/// (played for one second so a one-shot still ends).
double SilentLength(std::ifstream& in) {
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

/// Nothing sounds and nothing is decoded; the sources' playback state still runs on the clock
/// above this, so a headless game times its sounds as a player's would.
class SilentDevice final : public AudioDevice {
  public:
    bool silent() const override { return true; }
    std::shared_ptr<AudioClip> Load(const std::string& path, std::string name,
                                    ClipLoad load) override {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            AudioLog(LogType::Error, "Audio clip '" + path + "' couldn't be read");
            return nullptr;
        }
        return std::make_shared<AudioClip>(std::move(name), SilentLength(in), load);
    }
    int AcquireChannel() override { return -1; }
    void ReleaseChannel(int) override {}
    void PlayChannel(int, const AudioClip&, bool, float) override {}
    void SetChannelVolume(int, float) override {}
    void PauseChannel(int, bool) override {}
    bool PlayStream(const AudioClip&, bool, float) override { return true; }
    void StopStream() override {}
    void SetStreamVolume(float) override {}
    void PauseStream(bool) override {}
    std::optional<std::string> TakeStreamFailure() override { return std::nullopt; }
    void Render(int16_t* out, int frames) override {
        std::fill_n(out, static_cast<size_t>(frames) * kDeviceChannels, int16_t{0});
    }
    void Forget(const AudioClip&) override {}
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentDevice() {
    return std::make_unique<SilentDevice>();
}

}  // namespace engine::audio
