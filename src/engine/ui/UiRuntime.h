#pragma once

#include <functional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/input/EventData.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/DrawList.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Graphic;

/// A component that has work in the late (layout) phase while it is enabled. Lower priorities run
/// first: list views, then layout groups deepest first, then scroll views and scroll bars.
struct ILateLayout {
    virtual ~ILateLayout() = default;
    virtual void LateLayout() = 0;
    virtual int layoutPriority() const { return 0; }
};

/// What the hierarchy passes down to a graphic while canvases are walked.
struct WalkState {
    float alpha = 1;
    bool clipped = false;
    Rect clip;
    bool raycaster = true;  // the nearest raycaster above is on (or there is none)
    bool blocks = true;     // every group above blocks raycasts
    bool hittable() const { return raycaster && blocks; }
};

/// The application's UI bookkeeping: the late-phase participants and the walk over canvases in
/// drawing order that both drawing and hit-testing use.
class UiRuntime : public input::IRaycaster {
  public:
    UiRuntime();
    ~UiRuntime() override;
    UiRuntime(const UiRuntime&) = delete;
    UiRuntime& operator=(const UiRuntime&) = delete;

    void AddLate(Component* c);
    void RemoveLate(Component* c);
    /// Runs every participant's late work once, in priority order.
    void RunLate();

    /// Visits every active graphic of every loaded scene, back to front.
    void Walk(const std::function<void(Graphic&, const WalkState&)>& visit);

    /// What the pointer hits: every raycast target of the laid-out canvases under the point.
    std::vector<input::RaycastResult> RaycastAll(Vec2 screenPosition) override;
    Rect ScreenRect(GameObject* object) override;

  private:
    std::vector<Handle<Component>> late_;
    bool sorted_ = true;
    bool running_ = false;
    int lateSystem_ = 0;
};

/// The current application's UI runtime (made, with its frame phases, on first use).
UiRuntime& Runtime();

}  // namespace engine::ui
