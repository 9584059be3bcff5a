#pragma once

// Holds a dialog's close button back for three seconds with a visible count-down. The count-down
// runs every time the button is enabled, but only the first showing holds the button: disabling
// releases it, so an instance that is reused (not destroyed on close) is held back once.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace BaseFramework {

class CloseButton : public engine::Component {
  public:
    static constexpr int COUNT_DOWN_SECONDS = 3;

    engine::Handle<engine::ui::Button> btn;
    /// The child image "TimeDownImg" and its child text "TimeDownImg/TimeDownText".
    engine::Handle<engine::ui::Image> timeDownImg;
    engine::Handle<engine::ui::Text> timeText;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Routine CountDown();
    void Release();
};

}  // namespace BaseFramework
