#pragma once

// Whether the pointer is over the interface, answered by the event system's own hit test.

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace BaseFramework {

struct EventSystemExtension {
    /// Anything of the interface that takes hits lies under the screen point (design units).
    /// False outside an application.
    static bool IsPointerOverUIObject(engine::Vec2 screenPosition);
    /// `uiObject` is among the objects hit there (any object when it is missing).
    static bool IsPointerOverUIObject(engine::Vec2 screenPosition,
                                      const engine::GameObject* uiObject);
};

}  // namespace BaseFramework
