#pragma once

#include "engine/core/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// Tweens of UI values. Each is tied to its target: it ends quietly when the target dies, and
// KillTweensOf(target) stops it.

/// An image's fill amount (0..1).
TweenRef DoFillAmount(Image* target, float to, float duration);
/// A graphic's alpha.
TweenRef DoFade(Graphic* target, float to, float duration);
/// A canvas group's alpha.
TweenRef DoFade(CanvasGroup* target, float to, float duration);
/// A graphic's colour (alpha included).
TweenRef DoColor(Graphic* target, Color to, float duration);
/// A rectangle's anchored position.
TweenRef DoAnchorPos(RectTransform* target, Vec2 to, float duration);
/// A rectangle's size delta.
TweenRef DoSizeDelta(RectTransform* target, Vec2 to, float duration);

}  // namespace engine::ui
