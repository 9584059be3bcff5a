#include "_Base/extensions/EventSystemExtension.h"

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"

namespace BaseFramework {

bool EventSystemExtension::IsPointerOverUIObject(engine::Vec2 screenPosition) {
    return IsPointerOverUIObject(screenPosition, nullptr);
}

bool EventSystemExtension::IsPointerOverUIObject(engine::Vec2 screenPosition,
                                                 const engine::GameObject* uiObject) {
    // The event system is made on first use; without an application there is no interface.
    if (!engine::App::TryCurrent()) return false;
    auto hits = engine::input::EventSystem::Current().RaycastAll(screenPosition);
    if (!uiObject) return !hits.empty();
    for (const auto& hit : hits)
        if (hit.gameObject.Get() == uiObject) return true;
    return false;
}

}  // namespace BaseFramework
