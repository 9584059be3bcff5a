/*
 * Plays background, ambient and scene music on three child sources, one-shot effects on
 * short-lived objects, and positional effects on sources of other game objects. Start creates the
 * child sources and reads two stored volumes; OnDestroy stops the background timer and writes the
 * volumes back. Background music repeats through a named timer instead of looping on its source.
 * The flag playIsLimited, set by PauseMainSenceSound and cleared on resume or restart, holds
 * effects back in between.
 */
#include "_Base/audio/SoundManager.h"

#include <algorithm>

#include "_Base/dialogs/DataHub.h"
#include "_Base/log/Log.h"
#include "_Base/resources/ResourceManager.h"
#include "_Base/timers/TimerManager.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"

namespace BaseFramework::Client {

namespace {

double Now() {
    return engine::App::Current().clock().time();
}

std::string Key(const char* suffix) {
    return std::string(SoundManager::APP_NAME) + suffix;
}

// Whether a source holds the clip a path names ("sounds/bgm" names the clip "bgm").
bool Holds(const engine::audio::AudioSource* s, const std::string& name) {
    // The clip name may occur anywhere in the path. The empty test is needed because searching for
    // an empty string succeeds at position 0, which would make a nameless clip match every path.
    return s && s->clip && !s->clip->name().empty() &&
           name.find(s->clip->name()) != std::string::npos;
}

}  // namespace

void SoundManager::Awake() {
    try {
        // The registry throws when a live object already holds the name; that is logged and this
        // manager carries on unregistered.
        DataHub::Register(this);
    } catch (const std::exception& e) {
        Log::W(this, "not registered: {0}", e.what());
    }
}

engine::audio::AudioSource* SoundManager::EnsureSource(engine::Handle<AudioSource>& slot,
                                                       const char* name) {
    // A live source is returned untouched, so the play methods can call this at any time, even
    // before Start or after a child object was destroyed.
    if (AudioSource* s = slot.Get()) return s;
    auto* o = engine::GameObject::Create(name, &transform());
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = false;
    slot = s;
    return s;
}

void SoundManager::Start() {
    EnsureSource(m_BackAudio, "BackAudio");
    EnsureSource(m_EnvAudio, "EnvAudio");
    EnsureSource(m_SceneBackAudio, "SceneBackAudio");
    auto& prefs = engine::Services::Prefs();
    BGM_Vol = std::clamp(prefs.GetFloat(Key(BACK_SOUND_KEY), 1), 0.0f, 1.0f);
    // With nothing stored this gives 1, replacing the member's initial 0.6; a stored 1.4 would be
    // clamped to 1.
    Effect_Vol = std::clamp(prefs.GetFloat(Key(SOUND_EFFECT_KEY), 1), 0.0f, 1.0f);
}

void SoundManager::OnDestroy() {
    // The timer repeats forever and would otherwise go on firing after the manager is gone.
    TimerManager::Stop(BACK_TIMER);
    SaveVol();
    // The registry holds the manager by handle: its entry reads as absent from now on.
}

void SoundManager::SaveVol() {
    auto& prefs = engine::Services::Prefs();
    prefs.SetFloat(Key(BACK_SOUND_KEY), BGM_Vol);
    prefs.SetFloat(Key(SOUND_EFFECT_KEY), Effect_Vol);
}

std::shared_ptr<engine::audio::AudioClip> SoundManager::GetClip(const std::string& path) {
    if (auto it = sounds.find(path); it != sounds.end() && it->second) return it->second;
    ResourceManager loader;
    auto clip = loader.LoadAsset<AudioClip>(path);
    // Only successful loads are kept, so a missing path is tried again on the next request, unlike
    // in AudioBase, which remembers the miss.
    if (clip) sounds[path] = clip;
    return clip;
}

void SoundManager::PlayBacksound(const std::string& name, float interrupt) {
    AudioSource* back = EnsureSource(m_BackAudio, "BackAudio");
    std::shared_ptr<AudioClip> clip;
    // The timer's repeat normally lands here: the source still holds the clip, so it plays again
    // without a lookup and at its current volume.
    if (Holds(back, name)) {
        clip = back->clip;
        back->Play();
    } else {
        back->volume = BGM_Vol;
        clip = GetClip(name);
        if (!clip) return;
        back->clip = clip;
        back->loop = false;
        back->Play();
    }
    engine::Handle<SoundManager> self(this);
    // The time handed to the timer is the clip length plus the gap: a 60 s clip with an interrupt
    // of 5 gives 65. The callback passes 30, so the timer it starts in turn gets 90. The handle
    // lets the callback do nothing once the manager is destroyed.
    TimerManager::Start(
        BACK_TIMER,
        [self, name] {
            if (SoundManager* me = self.Get()) me->PlayBacksound(name, 30);
        },
        static_cast<float>(clip->length()) + interrupt, 1, TimerManager::kForever);
}

void SoundManager::PlayEnvsound(const std::string& name) {
    // The clip is fetched before the source is touched, so a missing one leaves the current
    // ambience playing.
    auto clip = GetClip(name);
    if (!clip) return;
    AudioSource* env = EnsureSource(m_EnvAudio, "EnvAudio");
    env->clip = clip;
    env->loop = true;
    env->volume = Env_Vol;
    env->Play();
}

void SoundManager::PlaySceneBacksound(const std::string& name) {
    AudioSource* scene = EnsureSource(m_SceneBackAudio, "SceneBackAudio");
    if (Holds(scene, name)) {
        // With the right clip in place, a paused source continues where it was, a stopped one
        // starts, and a playing one is left alone, so repeated calls do not restart the music.
        if (scene->isPaused()) {
            scene->UnPause();
        } else if (!scene->isPlaying()) {
            scene->Play();
        }
        return;
    }
    auto clip = GetClip(name);
    if (!clip) return;
    scene->clip = clip;
    scene->loop = true;
    scene->volume = BGM_Vol;
    scene->Play();
}

void SoundManager::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume) {
    // A short-lived source at the manager's position, gone when the clip has played.
    auto* o = engine::GameObject::Create("OneShot", &transform());
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    s->volume = volume;
    s->Play();
    // The object lives as long as its clip; the 0.01 floor keeps the delay above zero for a clip
    // that reports no length.
    engine::GameObject::Destroy(o, static_cast<float>(std::max(clip->length(), 0.01)));
}

void SoundManager::PlayEffect(std::optional<std::string> name, float vol, bool skipCheck) {
    const std::string path = name ? *name : std::string(GameSound::BEAT);
    if (path.empty()) return;
    // Only exactly -1 selects the effect volume; any other value is passed on as given, including
    // 0.
    if (vol == -1) vol = Effect_Vol;
    const bool always =
        path == GameSound::BEAT || path == GameSound::UISHOW || path == GameSound::UICLOSE;
    if (!skipCheck && playIsLimited && !always) return;
    if (auto clip = GetClip(path)) PlayOneShot(clip, vol);
}

void SoundManager::PlaySingleEffect(const std::string& name) {
    if (playIsLimited || Effect_Vol == 0) return;
    const double now = Now();
    // The time starts at -1, so the first effect is not held back. After one at 10.00 s, a request
    // at 10.05 is dropped and one at 10.07 goes through.
    if (time >= 0 && now - time < SINGLE_EFFECT_SPACING) return;
    auto clip = GetClip(name);
    if (!clip) return;
    // Stamped only once the clip is found, so a missing clip does not use up the spacing.
    time = now;
    PlayOneShot(clip, Effect_Vol);
}

void SoundManager::Play3DEffect(const std::string& name, engine::GameObject* go, bool loop,
                                float maxDistance, float timeOffset) {
    (void)maxDistance;  // the desktop mixer does not attenuate by distance
    if (playIsLimited || ThreeD_Vol == 0 || !go) return;
    const double now = Now();
    // The spacing is shared by all objects, not kept per object. A one-shot that passes it first
    // silences tracked sources already playing the same clip; with the default offset of 0 none is
    // dropped for time.
    if (!loop) {
        if (time3d >= 0 && now - time3d < timeOffset) return;
        time3d = now;
        for (auto& h : m_Sources)
            if (AudioSource* s = h.Get(); Holds(s, name) && s->isPlaying()) s->Stop();
    }
    AudioSource* source = go->GetComponent<AudioSource>();
    // Stricter than Holds: the clip name must follow a slash, so a clip named "eat" does not match
    // "sounds/beat".
    if (source && source->clip && name.find("/" + source->clip->name()) != std::string::npos) {
        source->loop = loop;
        source->Play();
        return;
    }
    auto clip = GetClip(name);
    if (!clip) return;
    if (!source) source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->loop = loop;
    source->volume = ThreeD_Vol;
    source->Play();
    // Handles of destroyed sources are dropped before the search, and a source already listed is
    // not added again, so replaying on one object does not grow the list.
    Compact();
    if (std::find(m_Sources.begin(), m_Sources.end(), engine::Handle<AudioSource>(source)) ==
        m_Sources.end())
        m_Sources.emplace_back(source);
}

void SoundManager::Stop(const std::string& name) {
    for (auto* h : {&m_BackAudio, &m_EnvAudio, &m_SceneBackAudio})
        if (AudioSource* s = h->Get(); Holds(s, name)) s->Stop();
    for (auto& h : m_Sources)
        if (AudioSource* s = h.Get(); Holds(s, name)) s->Stop();
}

void SoundManager::StopPositional() {
    for (auto& h : m_Sources)
        if (AudioSource* s = h.Get()) s->Stop();
}

void SoundManager::Compact() {
    std::erase_if(m_Sources, [](const engine::Handle<AudioSource>& h) { return !h; });
}

void SoundManager::PauseMainSenceSound() {
    playIsLimited = true;
    if (AudioSource* env = m_EnvAudio.Get()) env->Pause();
    if (AudioSource* back = m_BackAudio.Get()) back->Pause();
    // The timer is paused along with the music; left running, it could start the background clip
    // again during the pause.
    TimerManager::PauseOrResume(BACK_TIMER, true);
    StopPositional();
}

void SoundManager::ResumeOrRestartMainSenceSound(bool isResume) {
    if (AudioSource* scene = m_SceneBackAudio.Get()) scene->Pause();
    if (isResume) {
        playIsLimited = false;
        if (AudioSource* env = m_EnvAudio.Get()) env->UnPause();
        if (AudioSource* back = m_BackAudio.Get()) back->UnPause();
        TimerManager::PauseOrResume(BACK_TIMER, false);
        return;
    }
    // A restart is deferred to a timer, and playIsLimited stays set until it fires. The manager
    // may be destroyed in between, so the callback resolves a handle first.
    engine::Handle<SoundManager> self(this);
    TimerManager::Start(
        DELAY_BACK_TIMER,
        [self] {
            SoundManager* me = self.Get();
            if (!me) return;
            me->playIsLimited = false;
            if (AudioSource* env = me->m_EnvAudio.Get()) env->Stop();
            if (AudioSource* back = me->m_BackAudio.Get()) back->Stop();
            me->PlayEnvsound(GameSound::ENV);
            me->PlayBacksound(GameSound::BGM, 30);
        },
        0, 1.5f, 1);
}

void SoundManager::SetBGMVol(float v) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected along with
    // values such as -0.1 or 1.5.
    if (!(v >= 0 && v <= 1)) return;
    BGM_Vol = v;
    if (AudioSource* back = m_BackAudio.Get()) back->volume = v;
    if (AudioSource* scene = m_SceneBackAudio.Get()) scene->volume = v;
    SaveVol();
}

void SoundManager::SetEffectVol(float v) {
    if (!(v >= 0 && v <= 1)) return;
    Effect_Vol = v;
    // Ambience follows the effect volume up to Env_Vol: with Env_Vol at 0.5, a v of 0.3 gives 0.3
    // and a v of 0.9 gives 0.5.
    if (AudioSource* env = m_EnvAudio.Get()) env->volume = std::min(v, Env_Vol);
    // Positional sources play at ThreeD_Vol, which this setter does not change, so turning effects
    // off has to stop them explicitly.
    if (v == 0) StopPositional();
    SaveVol();
}

}  // namespace BaseFramework::Client
