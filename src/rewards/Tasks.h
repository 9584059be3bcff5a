#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "core/Const.h"
#include "core/TableCells.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "session/records/Records.h"

namespace rewards {

/// Counts one more of today's `type` and tells the task badge to count again. Every place where
/// a counted action happens calls this.
void CountDailyTask(core::TaskType type);

/// The main screen's task button: opens the task dialog and shows the number of finished,
/// unclaimed daily tasks among its kinds.
class TaskButton : public engine::Component {
  public:
    engine::Handle<engine::GameObject> redPoint;
    engine::Handle<engine::ui::Text> redPointText;
    std::vector<int32_t> types{1, 2, 3, 4, 5, 6};

    void CheckRedPoint();
    /// 1 when today's task of `type` is finished and not claimed, else 0 (also for a kind the
    /// table lacks).
    static int CheckRedPoint(core::TaskType type);
    void OnClick();

    std::string TypeName() const override { return "TaskButton"; }

  protected:
    void Start() override;
    void OnDestroy() override;
};

/// One row of a task list: name, reward, progress bar and claim button.
class TaskItem : public engine::Component {
  public:
    engine::Handle<engine::ui::Text> titleText;
    engine::Handle<engine::ui::Image> rewardTypeImg;
    std::shared_ptr<engine::Sprite> rewardMoneySprite, rewardDiamondSprite;
    engine::Handle<engine::ui::Text> rewardText;
    engine::Handle<engine::ui::Image> barImg;
    engine::Handle<engine::ui::Text> barText;
    engine::Handle<engine::ui::Button> claimBtn;
    engine::Handle<engine::ui::Text> claimBtnText;

    static constexpr const char* CLAIMED = "已领取";
    static constexpr const char* NOT_FINISHED = "未完成";
    static constexpr const char* CLAIM = "领取";

    /// Fills the row for `type` from the task table and today's (or the achievement) record.
    /// False, with the row left empty, when the table has no row for the kind.
    bool Init(core::TaskType type, bool isDailyTask);
    void OnClaimClick();
    /// The record exists and is claimed.
    bool isReceived() const;

    core::TaskType type() const { return _type; }
    bool isDailyTask() const { return _isDailyTask; }

    std::string TypeName() const override { return "TaskItem"; }

  protected:
    void Awake() override;

  private:
    session::TaskInfo::TaskRecord* Record() const;

    core::TaskType _type = core::TaskType::DailyLogin;
    std::optional<core::TaskCell> _taskCell;
    bool _isDailyTask = true;
};

/// What the two task lists share: a row template instantiated into a container once per kind.
class TaskListContent : public engine::Component {
  public:
    /// The row template's resource path.
    std::string itemPrefab = "Dialog/TaskItem";
    engine::Handle<engine::ui::RectTransform> content;
    std::vector<engine::Handle<TaskItem>> items;
    std::vector<int32_t> types;

  protected:
    /// Destroys the rows and makes one per kind, in order.
    void BuildItems(bool daily);
    /// Lays the container out again at once (rows were added or moved).
    void RelayOut();
};

/// Today's tasks. Claimed rows sit at the end; the list is rebuilt on a new day while shown.
class DailyTaskContent : public TaskListContent {
  public:
    DailyTaskContent() { types = {1, 2, 3, 4, 5, 6}; }
    void RefreshItems();
    std::string TypeName() const override { return "DailyTaskContent"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnNewDay();
};

/// The achievements: never reset, rows stay in the order of their kinds.
class AchieveTaskContent : public TaskListContent {
  public:
    std::string TypeName() const override { return "AchieveTaskContent"; }

  protected:
    void Awake() override;
};

/// The task dialog: a daily tab and an achievement tab.
class TaskDialog : public BaseFramework::BaseDialog {
  public:
    engine::Handle<DailyTaskContent> dailyTaskContent;
    engine::Handle<AchieveTaskContent> achieveTaskContent;
    engine::Handle<engine::ui::Button> dailyBtn, achieveBtn, closeBtn;

    void ShowDaily();
    void ShowAchieve();

    std::string TypeName() const override { return "TaskDialog"; }

  protected:
    void Awake() override;
};

}  // namespace rewards
