#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/DrawList.h"

namespace engine::ui {

/// The design canvas every root canvas spans, in design units; the platform scales it into the
/// window.
inline constexpr float kDesignWidth = 720;
inline constexpr float kDesignHeight = 1280;

/// Sorting layers by name, back to front. "Default" always exists and is first unless the list
/// says otherwise. Application-scoped.
class SortingLayers {
  public:
    SortingLayers();
    static SortingLayers& Current();

    /// Replaces the layer list (back to front). "Default" is added at the front when missing.
    void SetLayers(std::vector<std::string> names);
    /// Position of a layer in drawing order; unknown names count as "Default" (logged once).
    int IndexOf(const std::string& name);
    const std::vector<std::string>& layers() const { return layers_; }

  private:
    std::vector<std::string> layers_;
    std::vector<std::string> warned_;
};

/// A drawing-order holder. A root canvas (no canvas above it) spans the design size and is drawn
/// by sorting layer, then order, then scene order. A nested canvas draws inline with its parent
/// canvas unless `overrideSorting` is set; then it sorts among root canvases with its own layer
/// and order — how a widget is lifted above an overlay.
class Canvas : public Component {
  public:
    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string name) { sortingLayerName_ = std::move(name); }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }

    /// No enclosing canvas.
    bool isRootCanvas() const;
    /// The canvas whose sorting this one draws with (itself when root or overriding).
    Canvas* sortingCanvas();
    /// The nearest enclosing canvas (null for a root canvas).
    Canvas* parentCanvas() const;
    /// Whether this canvas draws and is hit as a batch of its own.
    bool sortsOnItsOwn() const { return isRootCanvas() || overrideSorting_; }

    /// The sort key of this canvas: (layer index, order).
    int sortingLayerIndex() const;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    void FitRoot();

    std::string sortingLayerName_ = "Default";
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

/// Makes a canvas take pointer hits. A canvas without one takes them as if it had an enabled one;
/// disabling it makes the canvas (and every nested canvas that has none of its own) ignore the
/// pointer — how a dialog stops taking touches.
class GraphicRaycaster : public Component {};

/// Alpha, interactability and hit blocking for a whole subtree. Groups nest: alpha multiplies,
/// and any group that is not interactable or does not block raycasts wins, up to a group with
/// `ignoreParentGroups`.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    /// Group state of an object: the product of alphas and whether it may be hit and used.
    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static State StateOf(const GameObject* o);
};

/// Clips the drawing and the pointer hits of every descendant to this object's rectangle (for
/// scroll views). The clip rectangle is the world-space bounds of the rectangle.
class RectMask : public Component {};

}  // namespace engine::ui
