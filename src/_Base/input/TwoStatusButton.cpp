/*
 * Swaps a button's image between two sprites on each click; Awake takes the sprite the image shows
 * at that moment as the active one, so it must be in place before Awake runs.
 */
#include "_Base/input/TwoStatusButton.h"

#include "_Base/extensions/HandleExtension.h"
#include "engine/ui/Graphic.h"

namespace BaseFramework {

engine::ui::Image* TwoStatusButton::ButtonImage() const {
    engine::ui::Button* button = _button.Get();
    if (!button) return nullptr;
    // The target graphic wins when it is an Image; otherwise the Image component found through the
    // button serves. Null means there is no image to change.
    if (auto* image = dynamic_cast<engine::ui::Image*>(button->targetGraphic.Get())) return image;
    return button->GetComponent<engine::ui::Image>();
}

void TwoStatusButton::Awake() {
    _button = GetComponent<engine::ui::Button>();
    if (engine::ui::Image* image = ButtonImage()) _activeSprite = image->sprite();
    if (engine::ui::Button* button = _button.Get()) {
        // The button may outlive this component: the listener checks that it still exists.
        listener_ =
            button->onClick.AddListener(BaseFramework::WhileAlive(this, &TwoStatusButton::OnClick));
    }
}

void TwoStatusButton::OnDestroy() {
    if (engine::ui::Button* button = _button.Get()) button->onClick.RemoveListener(listener_);
}

void TwoStatusButton::OnClick() {
    isActive = !isActive;
    if (engine::ui::Image* image = ButtonImage())
        image->SetSprite(isActive ? _activeSprite : inactiveSprite);
}

}  // namespace BaseFramework
