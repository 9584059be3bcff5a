/*
 * Gives widgets their interactive states and builds buttons, toggles and toggle groups on them.
 * Pointer events set the pressed and hovered flags, and ApplyTint turns the flags into a colour
 * and sprite. A toggle funnels its changes through Set, which asks its group for permission to
 * switch off and tells the group after switching on; the group then calls Set on the others.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // The matching up or exit event may not arrive while disabled, so the flags would otherwise
    // stick.
    pressed_ = false;
    hovered_ = false;
    ApplyTint();
}

void Selectable::Update() {
    // Interactable groups above can change at any time; keep the tint in step.
    ApplyTint();
}

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    // Hover is kept, so the highlight returns if the widget becomes interactable under the
    // pointer.
    if (!v) pressed_ = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::StateOf(gameObject()).interactable;
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    Color c = colors.normal;
    // Order is priority: disabled beats pressed, and pressed beats hovered.
    if (!IsInteractable())
        c = colors.disabled;
    else if (pressed_)
        c = colors.pressed;
    else if (hovered_)
        c = colors.highlighted;
    g->SetStateTint(c);
    // `swapped_` is tested too, so the normal sprite comes back even if disabledSprite was cleared
    // meanwhile.
    if (auto* img = dynamic_cast<Image*>(g); img && (disabledSprite || swapped_)) {
        if (!IsInteractable() && disabledSprite) {
            // Saved only on the first pass. ApplyTint runs every update, and a second save would
            // store the disabled sprite as the normal one.
            if (!swapped_) normalSprite_ = img->sprite();
            swapped_ = true;
            img->SetSprite(disabledSprite);
        } else if (swapped_) {
            img->SetSprite(normalSprite_);
            normalSprite_.reset();
            swapped_ = false;
        }
    }
}

void Selectable::OnPointerDown(input::PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(input::PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(input::PointerEventData&) {
    hovered_ = true;
    ApplyTint();
}

void Selectable::OnPointerExit(input::PointerEventData&) {
    hovered_ = false;
    ApplyTint();
}

void Button::OnPointerClick(input::PointerEventData& e) {
    if (e.button != input::PointerButton::Left) return;
    Press();
}

void Button::Press() {
    // Repeats the full check because code can call this directly, without a pointer event.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::Awake() {
    Selectable::Awake();
    ShowGraphic();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) g->Register(this);
    ShowGraphic();
}

void Toggle::Update() {
    Selectable::Update();
    ShowGraphic();  // the check mark may be bound after the toggle woke
}

void Toggle::OnDestroy() {
    // Only destruction and SetGroup unregister a toggle; a disabled one stays in its group.
    if (ToggleGroup* g = group_.Get()) g->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->Unregister(this);
    // Must precede the notification, since toggles() lists only members whose group() is this
    // group. A toggle that joins while on switches the others off.
    group_ = group;
    if (group) {
        group->Register(this);
        if (isOn_) group->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    ToggleGroup* g = group_.Get();
    // Applies only to notifying changes while both group and toggle are active, so
    // SetIsOnWithoutNotify can switch off the last one.
    if (!on && g && !g->allowSwitchOff && notify && g->isActiveAndEnabled() &&
        isActiveAndEnabled()) {
        // The group keeps one toggle on: the only one on cannot be switched off by itself.
        bool another = false;
        for (Toggle* t : g->toggles())
            if (t != this && t->isOn()) another = true;
        if (!another) return;
    }
    // Stored before the group is told: the others may switch off only because they find this one
    // on.
    isOn_ = on;
    ShowGraphic();
    if (on && g) g->NotifyToggleOn(this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    // Compared first because Update calls this every frame.
    if (GameObject* g = graphic.Get())
        if (g->activeSelf() != isOn_) g->SetActive(isOn_);
}

void Toggle::OnPointerClick(input::PointerEventData& e) {
    if (e.button != input::PointerButton::Left) return;
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle* t) {
    // OnEnable registers again after each disable, so duplicates are filtered here.
    for (auto& h : toggles_)
        if (h.Get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    // Also sweeps out handles whose toggle is gone.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [t](auto& h) { return !h || h.Get() == t; }),
                   toggles_.end());
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (Toggle* t = h.Get(); t && t->group() == this) out.push_back(t);
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // The others notify their listeners even when `on` was set without notifying. toggles()
    // returns a copy, so listeners may change the membership during the loop.
    for (Toggle* t : toggles())
        if (t != on && t->isOn()) t->Set(false, true);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    // Lifted for the loop, or Set would refuse to switch off the last toggle.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) t->Set(false, true);
    allowSwitchOff = keep;
}

}  // namespace engine::ui
