/*
 * Disables the close button in Awake and gives it back through Release, which is reached when the
 * count-down ends or when the component is disabled. OnEnable starts the count-down as a routine
 * that updates the text once a second.
 */
#include "_Base/dialogs/CloseButton.h"

#include <string>

#include "engine/core/App.h"

namespace BaseFramework {

void CloseButton::Awake() {
    // Handles that are already set are kept; only empty ones are looked up.
    if (!btn) btn = GetComponent<engine::ui::Button>();
    if (!timeDownImg) {
        if (engine::Transform* t = transform().Find("TimeDownImg"))
            timeDownImg = t->gameObject()->GetComponent<engine::ui::Image>();
    }
    if (!timeText) {
        if (engine::Transform* t = transform().Find("TimeDownImg/TimeDownText"))
            timeText = t->gameObject()->GetComponent<engine::ui::Text>();
    }
    if (auto* b = btn.Get()) b->SetEnabled(false);
    if (auto* img = timeDownImg.Get()) img->gameObject()->SetActive(true);
}

void CloseButton::OnEnable() {
    engine::App::Current().routines().Start(this, CountDown());
}

void CloseButton::OnDisable() {
    Release();
}

engine::Routine CloseButton::CountDown() {
    // Shows 3, 2 and 1 for a second each, then releases, so 0 is not shown.
    for (int left = COUNT_DOWN_SECONDS; left > 0; --left) {
        if (auto* text = timeText.Get()) text->SetText(std::to_string(left));
        co_await engine::WaitSeconds{1.0f};
    }
    Release();
}

// May run twice for one showing, after the count-down and again on disable; the second call sets
// the same states.
void CloseButton::Release() {
    if (auto* img = timeDownImg.Get()) img->gameObject()->SetActive(false);
    if (auto* b = btn.Get()) b->SetEnabled(true);
}

}  // namespace BaseFramework
