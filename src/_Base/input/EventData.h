#pragma once

// What the gesture triggers take from the engine's event system: its event data types, and the
// projection of a screen point onto a widget's plane.

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/input/EventData.h"

namespace engine::ui {
class RectTransform;
}

namespace BaseFramework {

using engine::input::AxisEventData;
using engine::input::BaseEventData;
using engine::input::PointerEventData;

/// The world point under `screen` on the plane of `rect`, as seen through the UI camera (screen
/// points are design units). False when there is no rectangle or its plane is degenerate.
bool ScreenPointToWorldPointInRectangle(const engine::ui::RectTransform* rect, engine::Vec2 screen,
                                        engine::Vec3& world);

}  // namespace BaseFramework
