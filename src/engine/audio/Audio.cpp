/*
 * Plays clips through one output device and keeps each source's playback state on the clock rather
 * than on the device. `AudioSource::Play` sends a decoded clip to a mixer channel of its own and a
 * streamed clip to the single stream, whose owner `AudioSystem` tracks. A source that loses the
 * stream only has its flags cleared. Sources hold a channel number and give it back through
 * `ReleaseChannel`, while clips, when destroyed, tell each open system's device to forget them.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/core/App.h"

namespace engine::audio {

namespace {

/// The systems whose device is open: a clip going away tells each of them.
std::vector<AudioSystem*>& OpenSystems() {
    // The list is kept outside the application's state, so a clip can be destroyed without asking
    // for a current application.
    static std::vector<AudioSystem*> open;
    return open;
}

}  // namespace

AudioClip::AudioClip(std::string name, double lengthSeconds, ClipLoad load)
    : name_(std::move(name)), length_(lengthSeconds), streamed_(load == ClipLoad::Streamed) {}

// `length_` is declared before `samples_`, so the size is read before the vector is moved away.
// Samples are interleaved: at 44.1 kHz stereo, 88200 of them are 44100 frames, or 1 second.
AudioClip::AudioClip(std::string name, std::vector<int16_t> samples)
    : name_(std::move(name)),
      length_(static_cast<double>(samples.size() / kDeviceChannels) / kDeviceRate),
      samples_(std::move(samples)),
      decoded_(true) {}

AudioClip::AudioClip(std::string name, std::unique_ptr<StreamDecoder> decoder)
    : name_(std::move(name)),
      length_(decoder ? decoder->length() : 0),
      decoder_(std::move(decoder)),
      streamed_(true) {}

AudioClip::~AudioClip() {
    // A clip freed while it plays stops there: the mixer holds no reference of its own.
    for (AudioSystem* sys : OpenSystems()) sys->device().Forget(*this);
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string name,
                                               ClipLoad load) {
    AudioSystem& sys = AudioSystem::Current();
    // `Open` takes effect only once, so a load before the real device is opened leaves the
    // application silent for good.
    if (!sys.opened()) sys.Open(true);
    return sys.device().Load(path, std::move(name), load);
}

// Starting with the silent device means `device_` can be used before `Open`.
AudioSystem::AudioSystem() : device_(MakeSilentDevice()) {}

AudioSystem::~AudioSystem() {
    if (!opened_) return;
    // Taken off the list first, so clips destroyed later do not reach a device that no longer
    // exists.
    std::erase(OpenSystems(), this);
    if (App* app = App::TryCurrent(); app && checkSystem_ >= 0) app->RemoveSystem(checkSystem_);
}

AudioSystem& AudioSystem::Current() {
    return App::Current().State<AudioSystem>();
}

void AudioSystem::Open(bool silent) {
    if (opened_) return;
    opened_ = true;
    if (silent) {
        AudioLog(LogType::Log, "Audio: silent");
    } else if (auto real = OpenSdlDevice()) {
        device_ = std::move(real);
    }
    OpenSystems().push_back(this);
    // Only a real device's callback can find a stream's data bad.
    if (!device_->silent())
        checkSystem_ = App::Current().AddSystem(FramePhase::Late, [this] { CheckStream(); });
}

void AudioSystem::TakeStream(AudioSource* source) {
    AudioSource* previous = streamOwner_.Get();
    // The new owner is set before the old one is told; the old one must not stop the device, which
    // now serves the new owner.
    streamOwner_ = source;
    if (previous && previous != source) previous->LoseStream();
}

void AudioSystem::ReleaseStream(const AudioSource* source) {
    // A source that has already lost the stream must not silence the one that took it.
    if (streamOwner_.Get() != source) return;
    streamOwner_ = nullptr;
    device_->StopStream();
}

bool AudioSystem::HasStream(const AudioSource* source) const {
    return source && streamOwner_.Get() == source;
}

bool AudioSystem::PlayStream(const AudioClip& clip, bool loop, float volume) {
    streamClip_ = clip.name();
    return device_->PlayStream(clip, loop, volume);
}

void AudioSystem::CheckStream() {
    const std::optional<std::string> why = device_->TakeStreamFailure();
    if (!why) return;
    AudioLog(LogType::Error, "Audio clip '" + streamClip_ + "' stopped: " + *why);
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

// Can be called repeatedly: the stream is released only by its owner, and `channel_` goes back to
// -1 after its release. `Stop`, `OnDestroy` and the destructor all rely on this.
void AudioSource::ReleaseChannel() {
    AudioSystem* sys = System();
    if (sys) sys->ReleaseStream(this);
    if (channel_ < 0) return;
    if (sys) sys->device().ReleaseChannel(channel_);
    channel_ = -1;
}

void AudioSource::LoseStream() {
    started_ = false;
    paused_ = false;
}

// Null when there is no current application, as can happen during shutdown, so callers check the
// result.
AudioSystem* AudioSource::System() {
    App* app = App::TryCurrent();
    return app ? app->FindState<AudioSystem>() : nullptr;
}

void AudioSource::ApplyVolume() {
    const float level = mute_ ? 0.0f : volume;
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->device().SetChannelVolume(channel_, level);
    if (sys->HasStream(this)) sys->device().SetStreamVolume(level);
}

void AudioSource::Play() {
    if (!clip) return;
    // Gives back the old channel or stream first, so a second `Play` restarts the clip instead of
    // layering it.
    Stop();
    started_ = true;
    paused_ = false;
    startedAt_ = Now();
    AudioSystem& sys = AudioSystem::Current();
    if (!sys.opened()) sys.Open(true);
    const float level = mute_ ? 0.0f : volume;
    if (clip->streamed()) {
        sys.TakeStream(this);
        if (!sys.PlayStream(*clip, loop, level))
            AudioLog(LogType::Warning, "Audio clip '" + clip->name() + "' couldn't be played");
    } else if (clip->samples()) {
        // Without a free channel the source is not heard but still counts as playing until its
        // time is up. A decoded clip without samples skips both branches and likewise runs on the
        // clock alone.
        channel_ = sys.device().AcquireChannel();
        if (channel_ >= 0) sys.device().PlayChannel(channel_, *clip, loop, level);
    }
}

void AudioSource::Stop() {
    started_ = false;
    paused_ = false;
    ReleaseChannel();
}

void AudioSource::Pause() {
    // A second `Pause` ends here, so `pausedAt_` keeps the time of the first.
    if (!isPlaying()) return;
    paused_ = true;
    pausedAt_ = Now();
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->device().PauseChannel(channel_, true);
    if (sys->HasStream(this)) sys->device().PauseStream(true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Moves the start forward by the length of the pause: started at 10, paused at 12 and resumed
    // at 15 gives 13, so the position is still 2.
    startedAt_ += Now() - pausedAt_;
    AudioSystem* sys = System();
    if (!sys) return;
    if (channel_ >= 0) sys->device().PauseChannel(channel_, false);
    if (sys->HasStream(this)) sys->device().PauseStream(false);
}

bool AudioSource::isPlaying() const {
    if (!started_ || paused_ || !clip) return false;
    if (loop) return true;
    return Now() - startedAt_ < clip->length();
}

double AudioSource::time() const {
    if (!started_ || !clip) return 0;
    const double elapsed = (paused_ ? pausedAt_ : Now()) - startedAt_;
    // A 3-second loop after 7 seconds is at 1. A looping clip of zero length skips the division
    // and gets 0 from the line below.
    if (loop && clip->length() > 0) return std::fmod(elapsed, clip->length());
    return std::min(elapsed, clip->length());
}

void AudioSource::SetMute(bool m) {
    // `volume` itself is untouched, so unmuting brings back the earlier level.
    mute_ = m;
    ApplyVolume();
}

}  // namespace engine::audio
