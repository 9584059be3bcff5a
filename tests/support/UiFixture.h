#pragma once

// Small builders for UI tests: a fresh application with a root canvas, and widgets placed by
// their rectangle in design units.

#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

inline engine::AppConfig QuietConfig() {
    engine::AppConfig c;
    c.echoConsole = false;
    return c;
}

/// A root canvas under a fresh scene object.
inline engine::ui::Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
    auto* o = engine::GameObject::Create(name);
    auto* c = o->AddComponent<engine::ui::Canvas>();
    c->SetSortingOrder(order);
    return c;
}

/// A child object with a rectangle centred at `center` (design units, for a root-canvas parent)
/// of `size`, anchored at the parent's bottom-left corner.
inline engine::GameObject* MakeRect(engine::GameObject* parent, const std::string& name,
                                    engine::Vec2 center, engine::Vec2 size) {
    auto* o = engine::GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(center);
    return o;
}

/// The same with an Image on it (hit-testable).
inline engine::ui::Image* MakeImage(engine::GameObject* parent, const std::string& name,
                                    engine::Vec2 center, engine::Vec2 size) {
    auto* o = MakeRect(parent, name, center, size);
    return o->AddComponent<engine::ui::Image>();
}

/// Press, optional moves, release: one gesture dispatched at once.
inline void Tap(engine::Vec2 p) {
    auto& es = engine::input::EventSystem::Current();
    es.InjectPointerDown(p);
    es.InjectPointerUp(p);
    es.ProcessPending();
}

inline void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 4) {
    auto& es = engine::input::EventSystem::Current();
    es.InjectPointerDown(from);
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        es.InjectPointerMove(engine::Lerp(from, to, t));
    }
    es.InjectPointerUp(to);
    es.ProcessPending();
}

}  // namespace uitest
