/*
 * Drives one toast per app by scaling its background between zero and full size. Awake records the
 * component in per-app state, the static calls find it there through Instance, and OnDestroy
 * clears the record. Show and Hide both cancel running tweens before they touch the scale.
 */
#include "_Base/dialogs/MessageBoxManager.h"

#include <algorithm>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/core/Tween.h"

namespace BaseFramework {

namespace {

struct MessageBoxSlot {
    engine::Handle<MessageBoxManager> live;
};

}  // namespace

MessageBoxManager* MessageBoxManager::Instance() {
    engine::App* app = engine::App::TryCurrent();
    MessageBoxSlot* slot = app ? app->FindState<MessageBoxSlot>() : nullptr;
    MessageBoxManager* m = slot ? slot->live.Get() : nullptr;
    return m && !m->IsDestroying() ? m : nullptr;
}

void MessageBoxManager::Awake() {
    engine::App::Current().State<MessageBoxSlot>().live = this;
}

void MessageBoxManager::OnDestroy() {
    auto& slot = engine::App::Current().State<MessageBoxSlot>();
    // The id check keeps a dying old component from clearing a newer one that has since registered
    // itself.
    if (slot.live.RawId() == InstanceId()) slot.live.Reset();
}

void MessageBoxManager::ShowMessage(const std::string& message, float duration) {
    if (MessageBoxManager* m = Instance()) {
        m->Show(message, duration);
    } else {
        Log::W("MessageBoxManager", "no message box in the scene for: {0}", message);
    }
}

void MessageBoxManager::CloseMessage() {
    if (MessageBoxManager* m = Instance()) m->Hide();
}

void MessageBoxManager::Show(const std::string& message, float duration) {
    if (engine::ui::Text* text = messageText.Get()) text->SetText(message);
    engine::ui::Image* bg = messageBg.Get();
    if (!bg) return;
    engine::GameObject* target = bg->gameObject();
    // Drops the previous message's delayed shrink too, which would otherwise close the new toast
    // early.
    engine::KillTweensOf(target);
    engine::DoScale(target, engine::Vec3::One(), SHOW_TIME);
    // The delay counts from now: 1.5 s gives 1.3 s, so the toast is gone at 1.4 s. Durations under
    // 0.2 s clamp to no delay.
    engine::DoScale(target, engine::Vec3::Zero(), HIDE_TIME)
        .SetDelay(std::max(0.0f, duration - SHOW_TIME));
}

void MessageBoxManager::Hide() {
    engine::ui::Image* bg = messageBg.Get();
    if (!bg) return;
    engine::KillTweensOf(bg->gameObject());
    bg->transform().SetLocalScale(engine::Vec3::Zero());
}

}  // namespace BaseFramework
