#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Selectable.h"

namespace BaseFramework {

/// A two-image toggle beside a button: every click flips `isActive` and shows the button image's
/// own sprite while active, `inactiveSprite` while not.
class TwoStatusButton : public engine::Component {
  public:
    bool isActive = true;
    std::shared_ptr<engine::Sprite> inactiveSprite;
    std::shared_ptr<engine::Sprite> _activeSprite;
    engine::Handle<engine::ui::Button> _button;

    std::string TypeName() const override { return "TwoStatusButton"; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void OnClick();
    engine::ui::Image* ButtonImage() const;
    int listener_ = 0;
};

}  // namespace BaseFramework
