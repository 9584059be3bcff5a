#pragma once

// A full-screen transition: black blinds that turn to close the screen (Enter) and turn away to
// open it again (Exit). The blinds sit in a container rotated across the screen; each cell turns
// about its own vertical axis, one after another.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

class TransitionBase : public engine::Component {
  public:
    using Callback = std::function<void(TransitionBase*)>;

    std::vector<Callback> onEnterCallback, onExitCallback;
    /// The running sequence (empty when none).
    std::shared_ptr<engine::Sequence> tweener;

    virtual void Enter() = 0;
    virtual void Exit() = 0;
    virtual void OnEnterComplete();
    virtual void OnExitComplete();
    void KillTween();

  protected:
    void OnDestroy() override;
    static void Call(const std::vector<Callback>& chain, TransitionBase* self);
};

class BlindTransition : public TransitionBase {
  public:
    static constexpr float TURN_TIME = 0.5f;
    static constexpr float CELL_DELAY = 0.02f;
    /// Drawn above everything else.
    static constexpr int SORTING_ORDER = 30000;

    float cellSize = 120;
    /// Degrees the blinds lean across the screen.
    float rotation = 30;
    engine::Handle<engine::ui::RectTransform> container;
    std::vector<engine::Handle<engine::ui::Image>> cellList;

    /// The transition of this application: found in the loaded scenes or made as the persistent
    /// object "BlindTransition".
    static BlindTransition* Instance();

    void Enter() override;
    void Exit() override;

    /// How far a cell is turned about its vertical axis, degrees (0 = facing, 90 = edge-on).
    float CellTurn(size_t index) const;

  protected:
    void Awake() override;

  private:
    void Build();
    void SetTurn(size_t index, float degrees);
    std::vector<float> turns_;
    bool built_ = false;
};

}  // namespace BaseFramework
