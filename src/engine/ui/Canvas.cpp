/*
 * Works out the order canvases draw in, keeps root canvases at the design size and combines group
 * settings for an object. Sorting layer names become positions in one application-wide list.
 * Canvas relations aren't stored: they're found by walking up the parent objects on each call, so
 * a change of parent or of `enabled` shows at the next one.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRuntime.h"

namespace engine::ui {

SortingLayers::SortingLayers() : layers_{"Default"} {}

SortingLayers& SortingLayers::Current() {
    return App::Current().State<SortingLayers>();
}

void SortingLayers::SetLayers(std::vector<std::string> names) {
    // IndexOf falls back to the position of "Default" without checking that it was found, so the
    // list must contain it.
    if (std::find(names.begin(), names.end(), "Default") == names.end())
        names.insert(names.begin(), "Default");
    layers_ = std::move(names);
}

// With layers "Default" and "Top", "Top" gives 1 and an unknown name gives 0. The first of
// duplicate names wins.
int SortingLayers::IndexOf(const std::string& name) {
    auto it = std::find(layers_.begin(), layers_.end(), name);
    if (it != layers_.end()) return static_cast<int>(it - layers_.begin());
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.push_back(name);
        App::Current().console().Warning("ui: unknown sorting layer '" + name +
                                         "', drawn on \"Default\"");
    }
    auto def = std::find(layers_.begin(), layers_.end(), "Default");
    return static_cast<int>(def - layers_.begin());
}

Canvas* Canvas::parentCanvas() const {
    // The walk starts at the parent object, so a second canvas on the same object isn't an
    // enclosing one; disabled canvases are passed over.
    for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    return parentCanvas() == nullptr;
}

// Climbs through inline canvases and stops at the latest at the root, which sorts on its own.
Canvas* Canvas::sortingCanvas() {
    Canvas* c = this;
    while (c && !c->sortsOnItsOwn()) c = c->parentCanvas();
    return c ? c : this;
}

int Canvas::sortingLayerIndex() const {
    return SortingLayers::Current().IndexOf(sortingLayerName_);
}

void Canvas::Awake() {
    // FitRoot returns early for a nested canvas, so this is where one gets its RectTransform.
    RectTransform::Ensure(gameObject());
    Runtime();
    FitRoot();
}

void Canvas::OnEnable() {
    FitRoot();
}

void Canvas::Update() {
    FitRoot();
}

void Canvas::FitRoot() {
    if (!isRootCanvas()) return;
    auto* rt = RectTransform::Ensure(gameObject());
    // A root canvas spans the design canvas whatever its parent is.
    if (rt->anchorMin() != Vec2{0.5f, 0.5f} || rt->anchorMax() != Vec2{0.5f, 0.5f})
        rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    if (rt->pivot() != Vec2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({kDesignWidth, kDesignHeight});
    Transform& t = transform();
    // Without a parent the centre goes to (360, 640) with z kept; under a parent, position, scale
    // and rotation are left alone. Comparing first avoids needless writes, as this runs on every
    // Update.
    if (!t.parent()) {
        Vec3 p = t.localPosition();
        if (p.x != kDesignWidth / 2 || p.y != kDesignHeight / 2)
            t.SetLocalPosition({kDesignWidth / 2, kDesignHeight / 2, p.z});
        if (t.localScale() != Vec3::One()) t.SetLocalScale(Vec3::One());
        if (t.localRotation() != 0) t.SetLocalRotation(0);
    }
}

// Alpha 0.5 under a group of 0.8 gives 0.4. A null object gives the defaults.
CanvasGroup::State CanvasGroup::StateOf(const GameObject* o) {
    State s;
    for (; o; o = o->parentObject()) {
        bool stop = false;
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // Only noted here, so the other groups on the same object still count before the walk
            // stops.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return s;
}

}  // namespace engine::ui
