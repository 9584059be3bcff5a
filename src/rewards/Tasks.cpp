/*
 * Runs the daily tasks and achievements from counting to claiming. CountDailyTask raises a count
 * in the player's records and fires the red-point event, on which TaskButton recounts its badge.
 * TaskDialog switches between two lists whose rows BuildItems makes from one template, and each
 * TaskItem draws itself from its table row and its record. A claim marks the record, fires the
 * same event, redraws the row and saves. Records are the shared state: the badge and the rows both
 * read them, so a record must be changed before the event is fired.
 */
#include "rewards/Tasks.h"

#include <algorithm>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "_Base/log/TextFormat.h"
#include "core/ConfigManager.h"
#include "core/NumFormatUtil.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "rewards/PrizeMoneyDialog.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"

using session::PlayerData;
using session::PlayerPrefsUtil;
using session::TaskInfo;

using core::CoinType;
using core::ConfigManager;
using core::Const;
using core::NumFormatUtil;
using core::TaskCell;
using core::TaskType;

namespace rewards {

using BaseFramework::DialogManager;
using BaseFramework::EventManager;
using BaseFramework::Localization;

// The count is not capped here and may run past the target, so readers compare it with >= and
// TaskItem::Init clamps what it shows.
void CountDailyTask(TaskType type) {
    PlayerData::taskInfo().GetDailyTask(type).currentTime += 1;
    EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
}

// ---- TaskButton ---------------------------------------------------------------------------------

void TaskButton::Start() {
    BaseFramework::OnClick(GetComponent<engine::ui::Button>(), this, &TaskButton::OnClick);
    // The first count is made directly, because the event only reports later changes.
    CheckRedPoint();
    // CheckRedPoint is overloaded, so the cast picks the version without arguments; OnDestroy has
    // to name the same one to remove this handler.
    EventManager::AddEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT, this,
                           static_cast<void (TaskButton::*)()>(&TaskButton::CheckRedPoint));
}

void TaskButton::OnDestroy() {
    EventManager::RemoveEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT, this,
                              static_cast<void (TaskButton::*)()>(&TaskButton::CheckRedPoint));
}

void TaskButton::OnClick() {
    DialogManager::Open<TaskDialog>();
}

// Reads the daily record only, so finished achievements never add to the badge.
int TaskButton::CheckRedPoint(TaskType type) {
    auto cell = ConfigManager::GetTaskCell(type);
    if (!cell) return 0;
    const TaskInfo::TaskRecord& record = PlayerData::taskInfo().GetDailyTask(type);
    return !record.isReceived && record.currentTime >= cell->needTime ? 1 : 0;
}

void TaskButton::CheckRedPoint() {
    // Hidden first and shown again only for a positive sum, so a zero count needs no branch of its
    // own. With kinds 1 and 3 finished and unclaimed, the sum is 2 and the badge shows "2".
    BaseFramework::SetShown(redPoint, false);
    int sum = 0;
    for (int32_t t : types) sum += CheckRedPoint(static_cast<TaskType>(t));
    if (sum > 0) {
        if (auto* text = redPointText.Get()) text->SetText(std::to_string(sum));
        BaseFramework::SetShown(redPoint, true);
    }
}

// ---- TaskItem -----------------------------------------------------------------------------------

void TaskItem::Awake() {
    BaseFramework::OnClick(claimBtn, this, &TaskItem::OnClaimClick);
}

// Picks the daily or the achievement record by the flag that Init stored, so Init must set _type
// and _isDailyTask before calling this.
TaskInfo::TaskRecord* TaskItem::Record() const {
    TaskInfo& info = PlayerData::taskInfo();
    return _isDailyTask ? &info.GetDailyTask(_type) : &info.GetAchieveask(_type);
}

bool TaskItem::isReceived() const {
    const auto& records =
        _isDailyTask ? PlayerData::taskInfo().dailyTasks() : PlayerData::taskInfo().achieveTasks();
    // Looks the record up with find, so a kind without a record simply reads as not claimed.
    auto it = records.find(static_cast<int32_t>(_type));
    return it != records.end() && it->second.isReceived;
}

// Called for a new row and again after a claim, so each branch sets both the button's label and
// its state instead of relying on what was there before.
bool TaskItem::Init(TaskType type, bool isDailyTask) {
    _type = type;
    _isDailyTask = isDailyTask;
    _taskCell = ConfigManager::GetTaskCell(type);
    if (!_taskCell) {
        BaseFramework::Log::E("TaskItem", "the task table has no row for kind {0}",
                              static_cast<int32_t>(type));
        // With no table row there is no target or reward to claim. The button goes off, and the
        // empty _taskCell also makes OnClaimClick return at once.
        if (auto* b = claimBtn.Get()) b->SetInteractable(false);
        return false;
    }
    const TaskCell& cell = *_taskCell;
    if (auto* t = titleText.Get()) t->SetText(cell.shownName());
    if (auto* img = rewardTypeImg.Get())
        img->SetSprite(cell.rewardType == CoinType::Diamond ? rewardDiamondSprite
                                                            : rewardMoneySprite);
    if (auto* t = rewardText.Get()) {
        // Coins go through the big-number format, diamonds are written out by DoubleToText; a
        // reward of another type leaves the text as it was.
        if (cell.rewardType == CoinType::Money) {
            t->SetText(BaseFramework::StringExtension::Format(
                Localization::Text("task_reward_coins", "获得<color=red>{0}</color>铜钱"),
                NumFormatUtil::BigNumToString(cell.rewardValue)));
        } else if (cell.rewardType == CoinType::Diamond) {
            t->SetText(BaseFramework::StringExtension::Format(
                Localization::Text("task_reward_diamonds", "获得<color=red>{0}</color>金元宝"),
                BaseFramework::DoubleToText(cell.rewardValue)));
        }
    }
    const TaskInfo::TaskRecord& record = *Record();
    const int32_t need = cell.needTime;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A count
    // of 7 with a target of 5 gives p = 5, shown as "5/5" with a full bar; a count of 3 gives
    // "3/5" and a fill of 0.6.
    const int32_t p = std::clamp(record.currentTime, 0, std::max(need, 0));
    if (auto* t = barText.Get()) t->SetText(std::to_string(p) + "/" + std::to_string(need));
    // A row that needs nothing is full.
    if (auto* img = barImg.Get())
        img->SetFillAmount(need > 0 ? static_cast<float>(p) / static_cast<float>(need) : 1.0f);

    auto* button = claimBtn.Get();
    auto label = [this](const std::string& text) {
        if (auto* t = claimBtnText.Get()) t->SetText(text);
    };
    // Tested before the progress, since a claimed task usually still has its full count and would
    // otherwise be offered again.
    if (record.isReceived) {
        label(Localization::Text("task_claimed", CLAIMED));
        if (button) button->SetInteractable(false);
        if (_isDailyTask) transform().SetAsLastSibling();
    } else if (record.currentTime < need) {
        label(Localization::Text("task_not_done", NOT_FINISHED));
        if (button) button->SetInteractable(false);
    } else {
        label(Localization::Text("common_claim", CLAIM));
        if (button) button->SetInteractable(true);
    }
    return true;
}

void TaskItem::OnClaimClick() {
    if (!_taskCell) return;
    TaskInfo::TaskRecord& record = *Record();
    // The button is off for these, but a click can still arrive from elsewhere.
    if (record.isReceived || record.currentTime < _taskCell->needTime) return;
    // A copy, because the prize window's set-up takes the cell by value and Init below assigns
    // _taskCell anew.
    const TaskCell cell = *_taskCell;
    DialogManager::Open<PrizeMoneyDialog>([cell](PrizeMoneyDialog* d) { d->SetTaskReward(cell); });
    // Must be set before the event and Init: the badge then leaves this task out, and the row is
    // redrawn as claimed and, if daily, moved to the end.
    record.isReceived = true;
    EventManager::InvokeEvent(Const::EventKey::CHECKOUT_TASK_REDPOINT);
    Init(_type, _isDailyTask);
    // Saves after the record has changed, then flushes the preferences so that the claim is
    // written out at once.
    PlayerData::taskInfo().Save();
    PlayerPrefsUtil::Flush();
}

// ---- the lists ----------------------------------------------------------------------------------

void TaskListContent::BuildItems(bool daily) {
    // Handles whose row is already gone give null and are skipped.
    for (auto& h : items)
        if (auto* item = h.Get()) engine::GameObject::Destroy(item->gameObject());
    items.clear();
    auto* parent = content.Get();
    auto tpl = engine::resources::Resources::Current().LoadTemplate(itemPrefab);
    // The old rows are gone by now, so a failure here leaves an empty list.
    if (!parent || !tpl) {
        BaseFramework::Log::E("TaskListContent", "no row template '{0}' or no container",
                              itemPrefab);
        return;
    }
    items.reserve(types.size());
    for (int32_t t : types) {
        engine::GameObject* go = tpl->Instantiate(&parent->transform());
        auto* item = go ? go->GetComponent<TaskItem>() : nullptr;
        if (!item) continue;
        go->SetName("TaskItem" + std::to_string(t));
        go->SetActive(true);
        // The result is ignored: a kind the table lacks keeps its row, with the claim button off.
        item->Init(static_cast<TaskType>(t), daily);
        items.emplace_back(item);
    }
    RelayOut();
}

void TaskListContent::RelayOut() {
    if (auto* c = content.Get()) engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
}

void DailyTaskContent::Awake() {
    RefreshItems();
}

// Init already moves a claimed row to the end, but rows made after it are added behind it. With
// kind 2 of six claimed, 3 to 6 would follow it, so a second pass is needed once all rows exist.
void DailyTaskContent::RefreshItems() {
    BuildItems(true);
    // Claimed rows go to the end, keeping the order among themselves.
    for (auto& h : items)
        if (auto* item = h.Get(); item && item->isReceived()) item->transform().SetAsLastSibling();
    RelayOut();
}

void DailyTaskContent::OnEnable() {
    // Added on enable and removed on disable, so the handler is registered only while the list is
    // enabled.
    EventManager::AddEvent(Const::EventKey::ON_CHANGE_NEWDAY, this, &DailyTaskContent::OnNewDay);
}

void DailyTaskContent::OnDisable() {
    EventManager::RemoveEvent(Const::EventKey::ON_CHANGE_NEWDAY, this, &DailyTaskContent::OnNewDay);
}

void DailyTaskContent::OnNewDay() {
    RefreshItems();
}

void AchieveTaskContent::Awake() {
    BuildItems(false);
}

// ---- TaskDialog ---------------------------------------------------------------------------------

void TaskDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(dailyBtn, this, &TaskDialog::ShowDaily);
    BaseFramework::OnClick(achieveBtn, this, &TaskDialog::ShowAchieve);
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
    // Sets the starting state: daily list shown, achievement list hidden, tabs coloured to match.
    ShowDaily();
}

namespace {

/// The tab in force keeps its colours; the other is dimmed, so the player sees which list shows.
void MarkTab(const engine::Handle<engine::ui::Button>& tab, bool inForce) {
    engine::ui::Button* b = tab.Get();
    if (!b) return;
    // The button's target graphic is preferred; without one, a graphic on the button's own object
    // is coloured, and with neither the tab stays as it is.
    engine::ui::Graphic* g = b->targetGraphic.Get();
    if (!g) g = b->GetComponent<engine::ui::Graphic>();
    if (g) g->SetColor(inForce ? engine::Color{1, 1, 1, 1} : engine::Color{0.62f, 0.62f, 0.62f, 1});
}

}  // namespace

// Only switches visibility and colours; both lists keep their rows, and nothing is rebuilt here.
void TaskDialog::ShowDaily() {
    BaseFramework::SetShown(dailyTaskContent, true);
    BaseFramework::SetShown(achieveTaskContent, false);
    MarkTab(dailyBtn, true);
    MarkTab(achieveBtn, false);
}

void TaskDialog::ShowAchieve() {
    BaseFramework::SetShown(dailyTaskContent, false);
    BaseFramework::SetShown(achieveTaskContent, true);
    MarkTab(dailyBtn, false);
    MarkTab(achieveBtn, true);
}

}  // namespace rewards
