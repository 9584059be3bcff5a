/*
 * Finds or builds one sound and one music channel under the manager and hands them out through
 * static accessors. These go through the live singleton to Channel, which tries the cached handle,
 * then the children, and creates a channel as the last resort. Initialisation also gives the
 * dialogs a callback that plays on the sound channel. Start turns the switches into mute flags, so
 * SetSwitches has to come before it to matter.
 */
#include "_Base/audio/AudioManager.h"

#include "_Base/dialogs/BaseDialog.h"
#include "engine/core/App.h"

namespace BaseFramework {

namespace {
struct SwitchState {
    AudioManager::Switches switches;
};
}  // namespace

void AudioManager::SetSwitches(Switches switches) {
    engine::App::Current().State<SwitchState>().switches = std::move(switches);
}

template <class C>
C* AudioManager::Channel(engine::Handle<C>& slot, const char* name) {
    if (C* live = slot.Get()) return live;
    for (C* found : gameObject()->GetComponentsInChildren<C>(true)) {
        // A channel being destroyed is passed over, so the slot does not cache one that is about
        // to vanish.
        if (found->IsDestroying()) continue;
        slot = found;
        return found;
    }
    // No child is created while the manager itself is being torn down, so callers must accept
    // null.
    if (IsDestroying()) return nullptr;
    engine::App::Current().console().Warning(std::string("[AudioManager] no ") + name +
                                             " channel under " + this->name() + ", making one");
    auto* o = engine::GameObject::Create(name, &transform());
    // The source goes on before the channel, whose Awake looks for it on the same object.
    o->AddComponent<engine::audio::AudioSource>();
    C* made = o->AddComponent<C>();
    slot = made;
    return made;
}

void AudioManager::OnSingletonInit() {
    MonoSingleton<AudioManager>::OnSingletonInit();
    // The callback looks the channel up on each call instead of capturing this, so it keeps no
    // pointer to a manager that may be gone.
    BaseDialog::SetSoundPlayer([](const std::string& clip) {
        if (AudioSound* sound = audioSound()) sound->Play(clip);
    });
    // Channels placed as children are published now when they already exist; a template's
    // children may arrive after this hook, so the accessors look again on demand.
    for (auto* s : gameObject()->GetComponentsInChildren<AudioSound>(true)) {
        sound_ = s;
        break;
    }
    for (auto* m : gameObject()->GetComponentsInChildren<AudioMusic>(true)) {
        music_ = m;
        break;
    }
}

AudioSound* AudioManager::audioSound() {
    AudioManager* m = TryInstance();
    return m ? m->Channel(m->sound_, "AudioSound") : nullptr;
}

AudioMusic* AudioManager::audioMusic() {
    AudioManager* m = TryInstance();
    return m ? m->Channel(m->music_, "AudioMusic") : nullptr;
}

void AudioManager::Start() {
    const Switches& s = engine::App::Current().State<SwitchState>().switches;
    const bool soundOn = s.soundOn ? s.soundOn() : true;
    const bool musicOn = s.musicOn ? s.musicOn() : true;
    if (AudioSound* sound = Channel(sound_, "AudioSound")) sound->SetMute(!soundOn);
    if (AudioMusic* music = Channel(music_, "AudioMusic")) music->SetMute(!musicOn);
}

void ButtonAudio::Awake() {
    button_ = GetComponent<engine::ui::Button>();
    if (engine::ui::Button* button = button_.Get()) {
        listener_ = button->onClick.AddListener([] {
            if (AudioSound* sound = AudioManager::audioSound())
                sound->Play(AudioNames::SOUND_BUTTON_CLICK, false);
        });
    }
}

void ButtonAudio::OnDestroy() {
    // The handle is empty if Awake found no button or the button has since been destroyed; either
    // way there is no listener to remove.
    if (engine::ui::Button* button = button_.Get()) button->onClick.RemoveListener(listener_);
}

}  // namespace BaseFramework
