#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/EventChain.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/input/EventData.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

/// Base of the widgets a player uses: interactable flag (with the interactable groups above),
/// a colour tint of the target graphic for its states (normal, highlighted, pressed, disabled).
class Selectable : public Component,
                   public input::IPointerDownHandler,
                   public input::IPointerUpHandler,
                   public input::IPointerEnterHandler,
                   public input::IPointerExitHandler {
  public:
    struct ColorBlock {
        Color normal = Color::White();
        Color highlighted{0.96f, 0.96f, 0.96f, 1};
        Color pressed{0.78f, 0.78f, 0.78f, 1};
        Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };
    ColorBlock colors;
    /// The graphic tinted by state (the Image on the same object when not set).
    Handle<Graphic> targetGraphic;
    /// Shown by an image target while the widget is not interactable (optional): a grey face
    /// says "not now" more plainly than a faded one. The target's own sprite comes back when the
    /// widget is interactable again, so set a new sprite only while it is.
    std::shared_ptr<Sprite> disabledSprite;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    /// Own flag and every interactable group above.
    bool IsInteractable() const;

    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

    void OnPointerDown(input::PointerEventData& e) override;
    void OnPointerUp(input::PointerEventData& e) override;
    void OnPointerEnter(input::PointerEventData& e) override;
    void OnPointerExit(input::PointerEventData& e) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    /// Applies the tint of the current state to the target graphic.
    void ApplyTint();

  private:
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
    std::shared_ptr<Sprite> normalSprite_;  // the target's sprite while the disabled one shows
    bool swapped_ = false;
};

/// A push button: click listeners run when it is clicked while interactable.
class Button : public Selectable, public input::IPointerClickHandler {
  public:
    EventChain<> onClick;
    void OnPointerClick(input::PointerEventData& e) override;
    /// Runs the click as if the player clicked (when interactable).
    void Press();
};

class ToggleGroup;

/// An on/off switch; `graphic` (the check mark) shows while on. In a group, at most one is on.
class Toggle : public Selectable, public input::IPointerClickHandler {
  public:
    EventChain<bool> onValueChanged;
    /// Shown while on.
    Handle<GameObject> graphic;

    bool isOn() const { return isOn_; }
    /// Changes the state and notifies (no-op when unchanged; a group may refuse switching off
    /// its last toggle).
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(input::PointerEventData& e) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool isOn_ = false;
    Handle<ToggleGroup> group_;
};

/// Keeps at most one of its toggles on; with `allowSwitchOff` false a click on the toggle that
/// is on leaves it on.
class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> toggles() const;
    void SetAllTogglesOff();

  private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    /// `t` turned on: switch the others off.
    void NotifyToggleOn(Toggle* t);

    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace engine::ui
