#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRuntime.h"

namespace engine::ui {

class RectTransform;

/// Overrides what a layout group reads from a child. Negative values mean "not set".
class LayoutElement : public Component {
  public:
    bool ignoreLayout = false;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

/// The size a layout would give an object: its LayoutElement's preferred size where set, else the
/// preferred size of its own layout group or text when it has a fitter or is laid out by one,
/// else its current rectangle size.
Vec2 PreferredSizeOf(GameObject* o);

/// Lays its active children out in a row or a column, in sibling order, from the top-left corner
/// inside `padding`, `spacing` apart. With childControl the group sets the children's sizes to
/// their preferred sizes (stretched across the cross axis with childForceExpand, and sharing the
/// spare room along the main axis when expanding there). Runs every frame in the late phase, and
/// at once through LayoutRebuilder::ForceRebuildLayoutImmediate.
class HorizontalOrVerticalLayoutGroup : public Component, public ILateLayout {
  public:
    Padding padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

    bool vertical() const { return vertical_; }
    /// The size the children need, padding included.
    Vec2 PreferredSize() const;
    /// Places the children now.
    void Arrange();

    void LateLayout() override { Arrange(); }
    int layoutPriority() const override;

  protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool vertical_;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

/// Sizes its own rectangle to the preferred size of its layout group (or text) on the axes asked.
class ContentSizeFitter : public Component, public ILateLayout {
  public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fit();
    void LateLayout() override { Fit(); }
    int layoutPriority() const override { return 50; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Immediate layout.
struct LayoutRebuilder {
    /// Fits and arranges every layout group and fitter in `root`'s subtree now, top down.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
};

}  // namespace engine::ui
