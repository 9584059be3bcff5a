#pragma once

#include <memory>
#include <string>
#include <vector>

#include "_Base/dialogs/BaseDialog.h"
#include "cash/CashRecords.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace cash {

/// One withdrawal application in the history: its channel's icon, what was applied for and how
/// it stands, and when it was applied for and paid.
class WithDrawHistoryItem : public engine::Component {
  public:
    /// How the times are shown.
    static constexpr const char* defaultDateFormat = "yyyy-MM-dd HH:mm:ss";

    engine::Handle<engine::GameObject> aliPayIconImg;
    engine::Handle<engine::GameObject> weChatIconImg;
    engine::Handle<engine::ui::Text> statusText;
    engine::Handle<engine::ui::Text> creatTimeText;
    engine::Handle<engine::ui::Text> doneTimeText;

    void Init(const CashApplyHistory& history);

    /// A server time (UTC) in the device's present local time, as defaultDateFormat. A text
    /// that cannot be read as a date comes back unchanged. A text that names its own zone is
    /// taken at that zone.
    static std::string ToLocalTime(const std::string& utcTime);

    std::string TypeName() const override { return "WithDrawHistoryItem"; }
};

/// The player's withdrawal applications in two tabs, in progress and finished, in the server's
/// order, from the history's first page of 500. The operator pays and rejects while the player
/// looks, so the list is asked for again whenever a tab is shown again and every
/// REFRESH_SECONDS while the dialog is open; each answer replaces the whole list.
class WithDrawHistoryDialog : public BaseFramework::BaseDialog {
  public:
    static constexpr int32_t PAGE_SIZE = 500;
    static constexpr float REFRESH_SECONDS = 30;
    /// What an empty tab says, once the list has come.
    static constexpr const char* EMPTY_WITHDRAWING = "还没有兑换中的申请";
    static constexpr const char* EMPTY_DONE = "还没有已完成的申请";

    engine::Handle<engine::ui::Button> closeBtn;
    engine::Handle<engine::ui::Button> switchBtn;
    /// The in-progress tab.
    engine::Handle<engine::ui::Button> withDrawingBtn;
    /// The finished tab.
    engine::Handle<engine::ui::Button> withDrawDoneBtn;
    /// Colours of the active and the inactive tab.
    engine::Color showColor{1, 1, 1, 1};
    engine::Color hideColor{0.7f, 0.7f, 0.7f, 1};
    engine::Handle<engine::ui::RectTransform> historyContent;
    /// The item's own template, carried inside the dialog's: every item is made from it.
    std::shared_ptr<const engine::resources::Template> itemPrefab;
    /// Shown in place of the list when the tab in force has no application (optional).
    engine::Handle<engine::ui::Text> emptyText;
    /// The in-progress tab is shown.
    bool isShowWithDrawing = true;
    std::vector<engine::Handle<WithDrawHistoryItem>> withDrawingItems;
    std::vector<engine::Handle<WithDrawHistoryItem>> withDrawDoneItems;

    void RequestHistory();
    /// Shows exactly the items of the tab in force.
    void CheckDrawingOrDown();

    std::string TypeName() const override { return "WithDrawHistoryDialog"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void AfterDisable() override;

  private:
    engine::Routine RefreshEvery();
    void ClearItems();
    void ShowEmptyText();
    void OnWithDrawingClick();
    void OnWithDrawDoneClick();
    void ShowTab(bool withDrawing);
    void OnHistory(const ResponseData<CashApplyHistorys>& answer);

    /// Requests sent and the newest whose answer was shown: an answer older than the one shown
    /// never replaces it.
    uint64_t _requests = 0;
    uint64_t _shownRequest = 0;
    bool _loaded = false;
    engine::RoutineHandle _refresh;
};

}  // namespace cash
