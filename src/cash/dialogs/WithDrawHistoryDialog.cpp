/*
 * Fetches the player's withdrawal applications from the cash server and shows them as rows split
 * over two tabs. Opening the dialog, a tab switch and a timed routine lead to the same request,
 * and a successful answer rebuilds the rows of both tabs at once. Switching tabs first just shows
 * and hides rows already built, so the player sees the other tab without waiting for the server.
 * Answers may arrive late or out of order, so callbacks hold the dialog by handle and requests
 * carry rising numbers. Whether a first list has come decides how failures, the timer and the
 * empty text behave.
 */
#include "cash/dialogs/WithDrawHistoryDialog.h"

#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "cash/CashServerHelper.h"
#include "core/UpwardCalls.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/services/time/DateTime.h"
#include "engine/ui/Graphic.h"

using core::UpwardCalls;

namespace cash {

using BaseFramework::Localization;

namespace {

constexpr const char* kTag = "WithDrawHistoryDialog";
/// `out_type` of an application paid through WeChat; any other value is Alipay.
constexpr int32_t kWeChatOutType = 1;

/// The graphic a tab button tints: its target graphic, or the image on its object.
engine::ui::Graphic* TabGraphic(engine::ui::Button* b) {
    if (!b) return nullptr;
    if (auto* g = b->targetGraphic.Get()) return g;
    return b->GetComponent<engine::ui::Graphic>();
}

}  // namespace

// ---- WithDrawHistoryItem ------------------------------------------------------------------------

std::string WithDrawHistoryItem::ToLocalTime(const std::string& utcTime) {
    auto parsed = engine::DateTime::Parse(utcTime);
    // Text that does not parse is shown as it came, so the row still carries what the server sent.
    if (!parsed) return utcTime;
    engine::DateTime utc = *parsed;
    // A text with its own zone (an ISO "Z" or "+08:00") was read as that instant; a bare one is
    // the server's UTC.
    if (utc.kind() == engine::DateTimeKind::Local) utc = utc.ToUniversalTime();
    // The offset is the device's offset now, not the one in force on the date shown, so all rows
    // shift alike even across a daylight saving change. At UTC+8 the offset is eight hours of
    // ticks, and "2024-01-10 16:30:00" becomes "2024-01-11 00:30:00".
    const engine::DateTime nowUtc = engine::DateTime::UtcNow();
    const auto offset = nowUtc.ToLocalTime().ticks() - nowUtc.ticks();
    return utc.AddTicks(offset).Format(defaultDateFormat);
}

void WithDrawHistoryItem::Init(const CashApplyHistory& h) {
    const bool weChat = h.out_type == kWeChatOutType;
    BaseFramework::SetShown(weChatIconImg, weChat);
    BaseFramework::SetShown(aliPayIconImg, !weChat);
    if (auto* t = statusText.Get())
        t->SetText(BaseFramework::StringExtension::Format(
            Localization::Text("history_row", "兑换{0}元红包 {1}"), h.out_amount, h.statusInfo()));
    if (auto* t = creatTimeText.Get())
        t->SetText(BaseFramework::StringExtension::Format(
            Localization::Text("history_applied", "申请时间: {0}"), ToLocalTime(h.created_at)));
    if (auto* t = doneTimeText.Get()) {
        // The update time counts as the payment time only for a succeeded application; otherwise
        // the line is set to empty text, which also clears what the template held.
        const bool paid = h.status == CashApplyHistory::STATUS_SUCCEEDED && !h.updated_at.empty();
        t->SetText(paid ? BaseFramework::StringExtension::Format(
                              Localization::Text("history_paid", "打款时间: {0}"),
                              ToLocalTime(h.updated_at))
                        : std::string());
    }
}

// ---- WithDrawHistoryDialog ----------------------------------------------------------------------

void WithDrawHistoryDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(closeBtn, this, &BaseFramework::Dialog::Close);
    BaseFramework::OnClick(withDrawingBtn, this, &WithDrawHistoryDialog::OnWithDrawingClick);
    BaseFramework::OnClick(withDrawDoneBtn, this, &WithDrawHistoryDialog::OnWithDrawDoneClick);
    RequestHistory();
}

void WithDrawHistoryDialog::OnEnable() {
    BaseDialog::OnEnable();
    // Started on each enable and stopped in AfterDisable, so a dialog shown again does not run two
    // refresh loops.
    _refresh = engine::App::Current().routines().Start(this, RefreshEvery());
}

void WithDrawHistoryDialog::AfterDisable() {
    _refresh.Stop();
    BaseDialog::AfterDisable();
}

engine::Routine WithDrawHistoryDialog::RefreshEvery() {
    for (;;) {
        // The wait comes first, so enabling the dialog sends no request beside the one from Awake.
        co_await engine::WaitSeconds{REFRESH_SECONDS};
        // Until the first list has come, the first request (or its retry) is the one to wait for.
        if (_loaded) RequestHistory();
    }
}

void WithDrawHistoryDialog::OnWithDrawingClick() {
    // A tap on the tab already in force does nothing, so it sends no request either.
    if (!isShowWithDrawing) ShowTab(true);
}

void WithDrawHistoryDialog::OnWithDrawDoneClick() {
    if (isShowWithDrawing) ShowTab(false);
}

void WithDrawHistoryDialog::ShowTab(bool withDrawing) {
    if (auto* b = switchBtn.Get()) b->SetInteractable(withDrawing);
    if (auto* g = TabGraphic(withDrawingBtn.Get()))
        g->SetColor(withDrawing ? showColor : hideColor);
    if (auto* g = TabGraphic(withDrawDoneBtn.Get()))
        g->SetColor(withDrawing ? hideColor : showColor);
    // Must be set before CheckDrawingOrDown, which reads it to pick the rows and the empty text.
    isShowWithDrawing = withDrawing;
    CheckDrawingOrDown();
    if (_loaded) RequestHistory();  // what the operator did meanwhile shows in the tab now in force
}

void WithDrawHistoryDialog::CheckDrawingOrDown() {
    for (auto& item : withDrawingItems) BaseFramework::SetShown(item, isShowWithDrawing);
    for (auto& item : withDrawDoneItems) BaseFramework::SetShown(item, !isShowWithDrawing);
    ShowEmptyText();
}

void WithDrawHistoryDialog::ShowEmptyText() {
    auto* t = emptyText.Get();
    if (!t) return;
    const bool empty = isShowWithDrawing ? withDrawingItems.empty() : withDrawDoneItems.empty();
    // Before the first list has come both lists are empty too, so the text stays hidden until
    // emptiness is known.
    t->gameObject()->SetActive(_loaded && empty);
    t->SetText(isShowWithDrawing
                   ? Localization::Text("history_empty_withdrawing", EMPTY_WITHDRAWING)
                   : Localization::Text("history_empty_done", EMPTY_DONE));
}

void WithDrawHistoryDialog::RequestHistory() {
    engine::Handle<WithDrawHistoryDialog> self(this);
    // Numbers start at 1, above the initial _shownRequest of 0. If requests 4 and 5 are out and 5
    // is shown first, the answer to 4 is dropped because 4 < 5.
    const uint64_t request = ++_requests;
    CashServerHelper::CashHistory(
        0, PAGE_SIZE, [self, request](const ResponseData<CashApplyHistorys>& r) {
            WithDrawHistoryDialog* dialog = self.Get();
            // A history closed before its answer came asks nothing of the player; a newer answer
            // already shown stays.
            if (!dialog || request < dialog->_shownRequest) return;
            if (r.code != CashServerErrorCode::C_0) {
                // Once a list shows, a failed refresh keeps it and the next one tries again.
                if (dialog->_loaded) {
                    BaseFramework::Log::W(
                        kTag, "the history could not be refreshed: code " + std::to_string(r.code));
                    return;
                }
                // The dialog may still go while the error shows: retry and cancel then do nothing.
                UpwardCalls::Current().ShowNetworkError(
                    [self] {
                        if (WithDrawHistoryDialog* d = self.Get()) d->RequestHistory();
                    },
                    [self] {
                        if (WithDrawHistoryDialog* d = self.Get()) d->Close();
                    });
                return;
            }
            // Advanced on success only: if request 5 fails, a later good answer to 4 is still
            // shown.
            dialog->_shownRequest = request;
            dialog->OnHistory(r);
        });
}

void WithDrawHistoryDialog::ClearItems() {
    for (auto* items : {&withDrawingItems, &withDrawDoneItems}) {
        for (auto& item : *items)
            if (auto* i = item.Get()) engine::GameObject::Destroy(i->gameObject());
        items->clear();
    }
}

void WithDrawHistoryDialog::OnHistory(const ResponseData<CashApplyHistorys>& answer) {
    auto* content = historyContent.Get();
    // Checked before ClearItems, so rows already shown are not removed when no new ones can be
    // made.
    if (!content || !itemPrefab) {
        BaseFramework::Log::E(kTag, "the dialog has no list or no item template");
        return;
    }
    ClearItems();
    // Set for an empty list as well; that is what lets the empty text appear.
    _loaded = true;
    for (const CashApplyHistory& h : answer.data.items) {
        engine::GameObject* o = itemPrefab->Instantiate(&content->gameObject()->transform());
        auto* item = o ? o->GetComponent<WithDrawHistoryItem>() : nullptr;
        if (!item) {
            BaseFramework::Log::E(kTag, "an item could not be made from its template");
            // Removes the half-made object from the list; the remaining applications still get
            // their rows.
            if (o) engine::GameObject::Destroy(o);
            continue;
        }
        item->Init(h);
        const bool withDrawing = h.isWithDrawing();
        // A row starts visible only if its group is the tab in force, so no CheckDrawingOrDown
        // pass is needed after a rebuild.
        o->SetActive(withDrawing == isShowWithDrawing);
        (withDrawing ? withDrawingItems : withDrawDoneItems).emplace_back(item);
    }
    // Runs after the loop because it reads whether the lists ended up empty.
    ShowEmptyText();
}

}  // namespace cash
