#pragma once

// Keeps a widget in proportion on screens whose shape differs from the ideal one: when the
// widget is created it scales or resizes itself by how far the usable canvas is stretched.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

enum class FitType {
    ChangeScale = 0,
    ChangeSize = 1,
    WidthScale = 2,
    HeightScale = 3,
    WidthSize = 4,
    HeightSize = 5,
};

class ScreenFit : public engine::Component {
  public:
    float matchWidthOrHeight = 0.5f;
    /// Picks the match from the stretch: height for a canvas stretched in height, else width.
    bool auto_ = true;
    FitType fitType = FitType::ChangeScale;

    void Fit();
    /// The factor the last Fit applied (1 until then).
    float lastFactor() const { return lastFactor_; }

  protected:
    void Awake() override;

  private:
    engine::Handle<engine::ui::RectTransform> _rectTransform;
    float lastFactor_ = 1;
};

/// Marks a widget that is laid out for a cut screen; no behaviour of its own.
class ScreenFitSpecific : public engine::Component {};

/// Sits on a canvas (every dialog has one). Canvases here always render in screen space, so the
/// component only makes sure its object has a canvas.
class CanvasUI : public engine::Component {
  protected:
    void Awake() override;
};

/// Registers ScreenFit, ScreenFitSpecific and CanvasUI with the templates.
void RegisterScreenFitTypes();

}  // namespace BaseFramework
