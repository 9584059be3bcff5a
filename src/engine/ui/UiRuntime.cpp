/*
 * Runs the late layout pass and walks the canvases for both drawing and hit-testing. Participants
 * are kept as handles and run by RunLate, from the late frame phase or through RunLayout.
 * BuildDrawList and RaycastAll each run layout first and then go through Walk, so both see the
 * same order, clips and group state. Walk sorts canvases into batches, Inherited gathers the state
 * from above each one, and WalkObject carries it down the subtree.
 */
#include "engine/ui/UiRuntime.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"

namespace engine::ui {

UiRuntime& Runtime() {
    return App::Current().State<UiRuntime>();
}

UiRuntime::UiRuntime() {
    // The callback captures `this`, so the destructor has to remove the system by this id.
    lateSystem_ = App::Current().AddSystem(FramePhase::Late, [this] { RunLate(); });
    // Made here when it is not there yet, so the event system outlives this runtime.
    input::EventSystem::Current().SetRaycaster(this);
}

UiRuntime::~UiRuntime() {
    // TryCurrent avoids creating an event system during teardown, and the comparison leaves a
    // raycaster installed later in place.
    if (auto* events = input::EventSystem::TryCurrent(); events && events->raycaster() == this)
        events->SetRaycaster(nullptr);
    if (App* app = App::TryCurrent()) app->RemoveSystem(lateSystem_);
}

std::vector<input::RaycastResult> UiRuntime::RaycastAll(Vec2 screenPosition) {
    RunLayout();
    std::vector<input::RaycastResult> hits;
    int depth = 0;
    Walk([&](Graphic& g, const WalkState& s) {
        // Counts each visited graphic, hit or not, so a larger depth means drawn later: if only
        // the third graphic is hit, its depth is 3.
        ++depth;
        if (!g.raycastTarget || !s.hittable()) return;
        if (s.clipped && !s.clip.Contains(screenPosition)) return;
        if (!g.HitTest(screenPosition)) return;
        input::RaycastResult r;
        r.gameObject = g.gameObject();
        r.depth = depth;
        r.screenPosition = screenPosition;
        hits.push_back(r);
    });
    return hits;
}

Rect UiRuntime::ScreenRect(GameObject* object) {
    auto* rt = RectTransform::Of(object);
    return rt ? rt->WorldRect() : Rect{};
}

// Adding a component twice has no effect. It must implement ILateLayout, because the sort in
// RunLate reads its priority through that cast.
void UiRuntime::AddLate(Component* c) {
    for (auto& h : late_)
        if (h.Get() == c) return;
    late_.emplace_back(c);
    sorted_ = false;
}

// Empties the entry without erasing it; the next RunLate drops it from the list.
void UiRuntime::RemoveLate(Component* c) {
    for (auto& h : late_)
        if (h.Get() == c) h.Reset();
}

void UiRuntime::RunLate() {
    if (running_) return;  // a participant that asks for layout during layout gets it next time
    running_ = true;
    // Empty handles must go before the sort, whose comparator dereferences every entry.
    late_.erase(std::remove_if(late_.begin(), late_.end(), [](auto& h) { return !h; }),
                late_.end());
    if (!sorted_) {
        // Priorities are read again only after an entry was added; equal ones keep their order.
        std::stable_sort(late_.begin(), late_.end(), [](auto& a, auto& b) {
            return dynamic_cast<ILateLayout*>(a.Get())->layoutPriority() <
                   dynamic_cast<ILateLayout*>(b.Get())->layoutPriority();
        });
        sorted_ = true;
    }
    // Entries may be added while running (a list view building rows with layout groups); they
    // wait for the next pass. Copy the handles so the list can change.
    auto snapshot = late_;
    for (auto& h : snapshot) {
        Component* c = h.Get();
        // Checked just before each call, since an earlier participant may have destroyed or
        // disabled this one.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* l = dynamic_cast<ILateLayout*>(c)) l->LateLayout();
    }
    running_ = false;
}

namespace {

/// The state a subtree starts with from the objects above `start` (not `start` itself).
WalkState Inherited(const GameObject* start) {
    WalkState s;
    std::vector<const GameObject*> chain;
    // Starts at the parent because WalkObject applies the start object's own components; counting
    // a group of alpha 0.5 twice would give 0.25.
    for (const GameObject* o = start->parentObject(); o; o = o->parentObject()) chain.push_back(o);
    // Groups: use the group rules of CanvasGroup::StateOf on the parent.
    if (!chain.empty()) {
        auto g = CanvasGroup::StateOf(chain.front());
        s.alpha = g.alpha;
        s.blocks = g.blocksRaycasts;
    }
    // Raycaster: the nearest canvas with a raycaster decides.
    for (const GameObject* o : chain) {
        if (auto* r = o->GetComponent<GraphicRaycaster>()) {
            s.raycaster = r->enabled();
            break;
        }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->GetComponent<RectMask>()) {
            auto* rt = RectTransform::Of(*it);
            if (!rt) continue;
            Rect r = rt->WorldRect();
            // Until a mask is met the clip is only a default Rect, so the first mask replaces it
            // and later ones narrow it: x 0 to 100 with 50 to 150 leaves 50 to 100.
            s.clip = s.clipped ? s.clip.Intersect(r) : r;
            s.clipped = true;
        }
    }
    return s;
}

// Visits an object's graphics before its children's, so children are drawn on top. The state is
// passed by value, so what one branch changes never reaches its siblings.
void WalkObject(GameObject& o, WalkState s, const Canvas* batch,
                const std::function<void(Graphic&, const WalkState&)>& visit) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        // This test comes before any visit because returning skips the whole subtree. The batch's
        // own canvas is exempt, and a disabled canvas does not split its subtree off.
        if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
            // A nested canvas that sorts on its own is drawn in its own batch.
            if (canvas != batch && canvas->overrideSorting()) return;
        }
    }
    if (auto* r = o.GetComponent<GraphicRaycaster>()) s.raycaster = r->enabled();
    for (auto& c : o.components()) {
        auto* g = dynamic_cast<CanvasGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        // Ignoring parents discards everything accumulated so far; otherwise alphas multiply, so
        // 0.5 under 0.5 gives 0.25, and one non-blocking group stops raycasts for all below it.
        if (g->ignoreParentGroups) {
            s.alpha = g->alpha;
            s.blocks = g->blocksRaycasts;
        } else {
            s.alpha *= g->alpha;
            s.blocks = s.blocks && g->blocksRaycasts;
        }
    }
    if (o.GetComponent<RectMask>()) {
        if (auto* rt = RectTransform::Of(&o)) {
            Rect r = rt->WorldRect();
            s.clip = s.clipped ? s.clip.Intersect(r) : r;
            s.clipped = true;
        }
    }
    // The object's own groups, raycaster and mask are already applied, so a mask also clips
    // graphics on its own object.
    for (auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->isActiveAndEnabled()) visit(*g, s);
    }
    for (auto& child : o.children()) WalkObject(*child, s, batch, visit);
}

}  // namespace

void UiRuntime::Walk(const std::function<void(Graphic&, const WalkState&)>& visit) {
    App& app = App::Current();
    struct Batch {
        Canvas* canvas;
        int layer;
        int order;
        size_t sequence;
    };
    std::vector<Batch> batches;
    auto collect = [&](Scene* scene) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            root->VisitSubtree(false, [&](const GameObject& o) {
                for (auto* c : o.GetComponents<Canvas>())
                    if (c->isActiveAndEnabled() && c->sortsOnItsOwn())
                        batches.push_back(
                            {c, c->sortingLayerIndex(), c->sortingOrder(), batches.size()});
                return true;
            });
        }
    };
    for (Scene* scene : app.scenes().loadedScenes()) collect(scene);
    // Canvases of all loaded scenes are sorted together: layer 0 with order 5 comes before layer 1
    // with order 0, and ties keep the order of collection.
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.order < b.order;
    });
    // Batches hold raw canvas pointers, so a visitor must not destroy canvases during the walk.
    for (auto& b : batches) {
        GameObject& o = *b.canvas->gameObject();
        WalkObject(o, Inherited(&o), b.canvas, visit);
    }
}

void RunLayout() {
    Runtime().RunLate();
}

void BuildDrawList(DrawList& out) {
    out.Clear();
    RunLayout();
    // The raycast flags are not consulted here: a graphic that cannot be hit is still drawn.
    Runtime().Walk([&](Graphic& g, const WalkState& s) {
        DrawContext ctx;
        ctx.out = &out;
        ctx.alpha = s.alpha;
        ctx.clipped = s.clipped;
        ctx.clip = s.clip;
        g.Draw(ctx);
    });
}

}  // namespace engine::ui
