/*
 * Binds component classes to the names and setting keys that templates use, through the current
 * type registry. Small helper templates add the keys that several triggers share, so each such key
 * is spelled in one place, and RegisterTriggerTypes applies them to the builder of each trigger
 * concerned. The settings are bound by member pointer, so a renamed or retyped field has to be
 * followed here, while the quoted key can stay as it is for existing templates.
 */
#include "_Base/input/TriggerTypes.h"

#include "_Base/audio/AudioManager.h"
#include "_Base/audio/SoundManager.h"
#include "_Base/input/CustomEventTrigger.h"
#include "_Base/input/TwoStatusButton.h"
#include "_Base/localization/Localization.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

namespace {

using engine::resources::FieldContext;
using engine::resources::Json;
using engine::resources::TypeBuilder;

// A list of coordinates: [x, ...] of numbers.
template <class T>
void FloatList(TypeBuilder<T>& b, const char* name, std::vector<float> T::*member) {
    // The list is built in a local and moved into the component only after every element has
    // passed. With [1, "a"] the second element fails and the component keeps the list it had. The
    // number of elements is not checked.
    b.Field(name, [member](T& c, const Json& v, FieldContext& ctx) {
        if (!v.is_array()) return ctx.Fail("expected an array of numbers");
        std::vector<float> out;
        for (const auto& e : v) {
            if (!e.is_number()) return ctx.Fail("expected an array of numbers");
            out.push_back(e.get<float>());
        }
        c.*member = std::move(out);
    });
}

// Takes the builder by value and hands it back, so the result of Register can be passed in
// directly and the caller can go on adding fields to what returns.
template <class T>
TypeBuilder<T> DragFields(TypeBuilder<T> b) {
    b.template Member<bool>("enableDragMove", &T::enableDragMove);
    return b;
}

template <class T>
void LongPressFields(TypeBuilder<T>& b) {
    b.template Member<float>("pressTriggerTime", &T::pressTriggerTime);
}

template <class T>
void MultClickFields(TypeBuilder<T>& b) {
    b.template Member<int32_t>("needClickCount", &T::_needClickCount)
        .template Member<int32_t>("maxClickDeltaTime", &T::_maxClickDeltaTime);
}

}  // namespace

void RegisterTriggerTypes() {
    auto& reg = engine::resources::TypeRegistry::Current();

    reg.Register<CustomEventTrigger>("CustomEventTrigger");
    DragFields(reg.Register<DragMoveEventTrigger>("DragMoveEventTrigger"));
    // Kept in a variable because this trigger adds its own axis and barrier keys after the shared
    // drag key.
    auto limit = DragFields(reg.Register<LimitDragMoveEventTrigger>("LimitDragMoveEventTrigger"));
    limit.Member<bool>("freezeX", &LimitDragMoveEventTrigger::freezeX)
        .Member<bool>("freezeY", &LimitDragMoveEventTrigger::freezeY)
        .Member<bool>("isLocalBarrier", &LimitDragMoveEventTrigger::isLocalBarrier);
    FloatList(limit, "barrierX", &LimitDragMoveEventTrigger::barrierX);
    FloatList(limit, "barrierY", &LimitDragMoveEventTrigger::barrierY);

    // The helper takes a non-const reference, so the builder needs a name before it can be passed.
    auto longPress = reg.Register<LongPressEventTrigger>("LongPressEventTrigger");
    LongPressFields(longPress);
    auto multClick = reg.Register<MultClickEventTrigger>("MultClickEventTrigger");
    MultClickFields(multClick);
    // Combines both groups: this trigger reads pressTriggerTime, needClickCount and
    // maxClickDeltaTime under the same keys as the two single triggers.
    auto both = reg.Register<LongPressClickEventTrigger>("LongPressClickEventTrigger");
    LongPressFields(both);
    MultClickFields(both);

    // `_activeSprite` is not a setting: Awake takes it from the button's image.
    reg.Register<TwoStatusButton>("TwoStatusButton")
        .Member<bool>("isActive", &TwoStatusButton::isActive)
        .Member<std::shared_ptr<engine::Sprite>>("inactiveSprite",
                                                 &TwoStatusButton::inactiveSprite);

    reg.Register<AudioSound>("AudioSound");
    reg.Register<AudioMusic>("AudioMusic");
    reg.Register<AudioManager>("AudioManager");
    reg.Register<ButtonAudio>("ButtonAudio");
    reg.Register<Client::SoundManager>("SoundManager")
        .Member<float>("ThreeD_Vol", &Client::SoundManager::ThreeD_Vol)
        .Member<float>("Env_Vol", &Client::SoundManager::Env_Vol);

    // The label reads `key` once, in its Awake, so the value has to be set by then.
    reg.Register<LocalizotionText>("LocalizotionText")
        .Member<std::string>("key", &LocalizotionText::key);
}

}  // namespace BaseFramework
