#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace core {

/// The flying egg: crosses the screen once a minute to the mirror point of where it sits and
/// pays diamonds when tapped, within the day's diamond budget shared with the bubbles.
class FlyEgg : public engine::Component {
  public:
    engine::Vec3 _originPos{};
    engine::Vec3 _aimPos{};
    float _duration = 15;
    engine::TweenRef _tweener;
    /// The endless rotation shake, running only while the egg flies.
    engine::TweenRef _shake;

    /// The tap: back to the start, then the prize window with the diamonds (see FlyPrize).
    void OnClick();
    /// The diamonds a tap pays with `today` diamonds already paid: a draw from 25 up to 74,
    /// capped by what is left of the day's 500; 0 or less when nothing is left.
    static int FlyPrize(int today);
    bool isFlying() const { return _tweener.IsActive(); }
    bool isShaking() const { return _shake.IsActive(); }

    std::string TypeName() const override { return "FlyEgg"; }

  protected:
    void Start() override;

  private:
    engine::Routine Flight();
    void Shake(bool on);
};

/// The egg picture of the smash-egg dialog: the egg of the current highest level, whole or
/// broken.
class EggButton : public engine::Component {
  public:
    engine::EventChain<> onClick;
    engine::Handle<engine::ui::Canvas> _canvas;
    engine::Handle<engine::ui::Image> eggImg, _eggBreakImg;

    void RefreshImg();
    void ShowBreak();
    void ShowNormal();
    /// Gives the egg its own drawing order (above an overlay) or takes it back.
    void EnableCanvasOverrideShort(bool enable);

    std::string TypeName() const override { return "EggButton"; }

  protected:
    void Awake() override;
};

}  // namespace core
