#pragma once

#include <optional>

#include "_Base/input/CustomEventTrigger.h"
#include "_Base/pools/MonoPool.h"
#include "core/Const.h"
#include "core/TableCells.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace core {

class MergeContent;
class RecycleButton;

/// One place on the board: an egg of a level, nothing, or a reward bubble. Earns coins for its
/// egg on its own timer, hands a dragged egg to the board or to the recycle button, and plays the
/// level-up animation.
class MergeItemStation : public engine::Component {
  public:
    static constexpr float kLevelUpTime = 0.3f;

    engine::Handle<engine::ui::Image> mergeItemImg;
    engine::Handle<engine::ui::Image> lvUpImgLeft, lvUpImgRight;
    engine::Handle<engine::ui::Button> bubbleBtn;
    engine::Handle<engine::ui::Image> bubbleMoneyImg, bubbleDiamondImg;
    engine::Handle<engine::ui::Image> lvImg;
    engine::Handle<engine::ui::Text> lvText, earnText;
    engine::Color mergeItemGreyColor{0.5f, 0.5f, 0.5f, 0.5f};

    /// -1 = bubble, 0 = empty, >= 1 = egg level. Writing updates the display, never the record.
    int lv() const { return _lv; }
    void SetLv(int value);
    int index() const { return _index; }
    void SetIndex(int i) { _index = i; }
    /// The egg row of the last egg shown (kept when the station empties).
    const std::optional<UpGradeItemCell>& cell() const { return _cell; }
    /// Seconds counted toward the next earning.
    float curTime() const { return _curTime; }
    CoinType bubbleRewardType() const { return _bubbleRewardType; }
    engine::ui::RectTransform* rectTransform() const { return _rectTransform.Get(); }

    /// Plays the two-copies animation, then shows `level`.
    void ShowLevelUp(int level);
    void ShowBubble(CoinType rewardType);

    std::string TypeName() const override { return "MergeItemStation"; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void Revenue();
    void OnBubbleClick();
    void OnPointerEnter(const BaseFramework::PointerEventData& e);
    void OnPointerExit(const BaseFramework::PointerEventData& e);
    void OnBeginDrag(const BaseFramework::PointerEventData& e);
    void OnDrag(const BaseFramework::PointerEventData& e);
    void OnEndDrag(const BaseFramework::PointerEventData& e);
    void OnClick(const BaseFramework::PointerEventData&) {}
    void Recycle();
    void PulseEgg(float to, float duration);
    /// The first element under `point` that takes a drop: the recycle button or a station (null
    /// when neither); `recycle` tells which.
    engine::GameObject* DropTargetAt(engine::Vec2 point, bool& recycle) const;

    engine::Handle<BaseFramework::CustomEventTrigger> _eventTrigger;
    engine::Handle<MergeContent> _mergeContent;
    engine::Handle<engine::ui::RectTransform> _rectTransform;
    engine::Handle<RecycleButton> _recycleBtn;
    int _index = 0;
    int _lv = 0;
    std::optional<UpGradeItemCell> _cell;
    engine::Vec3 _dragOffset;
    float _curTime = 0;
    CoinType _bubbleRewardType = CoinType::Money;
};

/// The drop target that sells an egg back for coins.
class RecycleButton : public engine::Component {
  public:
    enum class Hover { None, WillTake, Refuses };

    /// A glow behind the button, shown while it will take the hovering egg (optional).
    engine::Handle<engine::GameObject> takeGlow;

    /// What a dragged egg over the button would meet: it swells and lights up when a drop sells
    /// the egg, and turns red when it would refuse it (the highest egg); `None` when no egg
    /// hovers. Called by the dragging station on every move.
    void ShowHover(Hover hover);
    Hover hover() const { return _hover; }

    std::string TypeName() const override { return "RecycleButton"; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    Hover _hover = Hover::None;
};

/// A short-lived, pooled effect: `showTime` seconds after it is shown it removes itself. One
/// handed out by its pool goes back to it; one placed in the scene (the board's two) hides, as
/// recycling does, and stays where the board finds it for the next merge.
class MergeEffect : public BaseFramework::MonoRecycleItem<MergeEffect> {
  public:
    float showTime = 1.5f;
    /// Shows the effect centred on `target`.
    void ShowAt(engine::ui::RectTransform* target);
    std::string TypeName() const override { return "MergeEffect"; }

    void OnShow() override { pooled_ = true; }

  protected:
    void OnEnable() override;

  private:
    void Remove();
    bool pooled_ = false;  // handed out by MonoPool<MergeEffect>
};

}  // namespace core
