/*
 * Resolves clips by name through one application-wide cache and plays them one at a time on the
 * AudioSource that sits on the same object. Playing by name fetches the clip, then hands it to the
 * overload that takes a clip, which replaces whatever the source was playing. Awake has to run
 * first, because the source handle is filled there; until then the setters do nothing.
 */
#include "_Base/audio/AudioBase.h"

#include <exception>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"

namespace BaseFramework {

using engine::audio::AudioClip;
using engine::audio::AudioSource;

namespace {
engine::Console* Console() {
    engine::App* app = engine::App::TryCurrent();
    return app ? &app->console() : nullptr;
}
}  // namespace

AudioBase::ClipCache& AudioBase::_audioClips() {
    return engine::App::Current().State<ClipCache>();
}

void AudioBase::Awake() {
    _audioSource = GetComponent<AudioSource>();
}

std::shared_ptr<AudioClip> AudioBase::GetAudioClip(std::string_view name) {
    auto& clips = _audioClips().clips;
    auto it = clips.find(std::string(name));
    if (it != clips.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    // A load that throws ends like a missing clip: it is logged and null goes into the cache.
    try {
        clip = engine::resources::Resources::Current().LoadAudioClip("Audio/" + std::string(name),
                                                                     clipLoad());
        if (!clip) {
            if (auto* c = Console())
                c->Error("[AudioBase] Play Audio No AudioClip-" + std::string(name));
        }
    } catch (const std::exception& e) {
        if (auto* c = Console())
            c->Error("[AudioBase] Play Audio Error-" + std::string(name) + "-" + e.what());
        clip = nullptr;
    }
    // The key is the name alone, so the first channel to ask fixes the load mode: a clip first
    // requested by AudioMusic stays Streamed when AudioSound asks for it.
    clips.emplace(std::string(name), clip);
    return clip;
}

void AudioBase::Play(std::string_view name, bool isLoop) {
    Play(GetAudioClip(name), isLoop);
}

void AudioBase::Play(const std::shared_ptr<AudioClip>& clip, bool isLoop) {
    if (!clip) return;
    AudioSource* source = _audioSource.Get();
    if (!source) {
        // A channel object without a source is a broken scene; say so instead of crashing.
        if (auto* c = Console())
            c->Warning("[AudioBase] " + name() + " has no audio source, cannot play " +
                       clip->name());
        return;
    }
    // A new request replaces the current sound, even when it is the same clip, which then starts
    // over.
    if (source->isPlaying()) source->Stop();
    source->clip = clip;
    source->loop = isLoop;
    source->Play();
    if (auto* c = Console()) c->Log("[AudioBase] Play " + clip->name());
}

void AudioBase::Stop() {
    if (AudioSource* source = _audioSource.Get()) source->Stop();
}

bool AudioBase::mute() const {
    AudioSource* source = _audioSource.Get();
    return !source || source->mute();
}

void AudioBase::SetMute(bool muted) {
    if (AudioSource* source = _audioSource.Get()) source->SetMute(muted);
}

bool AudioBase::pause() const {
    AudioSource* source = _audioSource.Get();
    // Derived from isPlaying, so a channel that was stopped or never started also reads as paused.
    return !source || !source->isPlaying();
}

void AudioBase::SetPause(bool paused) {
    AudioSource* source = _audioSource.Get();
    if (!source) return;
    if (paused) {
        source->Pause();
    } else {
        source->UnPause();
    }
}

}  // namespace BaseFramework
