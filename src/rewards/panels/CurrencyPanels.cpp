/*
 * Keeps the main screen's coin and diamond bars in step with the player's records. In Start each
 * panel first draws the current values through its own handlers and then subscribes them to the
 * change events, so the first drawing and later updates share one path. DiamondPanel also
 * registers itself with DataHub, loads the head picture, and ties both its badge and its click to
 * one device flag.
 */
#include "rewards/panels/CurrencyPanels.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "cash/WeChatUtil.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/ui/Selectable.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

using core::ConfigManager;
using core::Const;
using core::Global;
using core::NumFormatUtil;
using core::UpwardCalls;
using core::UserInfo;
using core::ValueHelper;

namespace rewards {

using cash::WeChatUtil;

using BaseFramework::EventManager;
using BaseFramework::Localization;

void MoneyPanel::Start() {
    UserInfo& user = PlayerData::userInfo();
    OnNewLevel(user.maxEggLv);
    OnMoneyChange(user.coin);
    // Recomputes the earnings rather than reading a stored figure, so the first income shown is
    // current.
    OnEarnChange(ValueHelper::RefreshAllEarns());
    // Never removed: the panel lives as long as the main screen, and the bus holds it by handle,
    // so once it is destroyed its handlers are skipped, never called.
    EventManager::AddEvent(Const::EventKey::ON_EGG_NEW_LEVEL, this, &MoneyPanel::OnNewLevel);
    EventManager::AddEvent(Const::EventKey::ON_MONEY_CHANGE, this, &MoneyPanel::OnMoneyChange);
    EventManager::AddEvent(Const::EventKey::ON_EARN_CHANGE, this, &MoneyPanel::OnEarnChange);
    EventManager::AddEvent(Const::EventKey::ON_SPEEDUP_CHANGE, this, &MoneyPanel::OnSpeedUpChange);
}

void MoneyPanel::OnNewLevel(int32_t level) {
    auto* t = maxLvInfo.Get();
    if (!t) return;
    // The table is asked with level - 1, so level 5 looks up 4. Without a row the level is still
    // shown, with an empty name.
    auto row = ConfigManager::GetUpGradeItemCall(level - 1);
    t->SetText(BaseFramework::StringExtension::Format(
        Localization::Text("main_level", "当前等级: LV.{0} {1}"), level,
        row ? row->shownName() : std::string()));
}

void MoneyPanel::OnMoneyChange(double coin) {
    if (auto* t = moneyText.Get()) t->SetText(NumFormatUtil::BigNumToString(coin));
}

// Expects the income before the speed-up and doubles it here for display only: 100 shows as 200
// while a speed-up runs.
void MoneyPanel::OnEarnChange(double earn) {
    if (auto* t = moneyEarnText.Get())
        t->SetText(BaseFramework::StringExtension::Format(
            Localization::Text("main_income", "{0}/秒"),
            NumFormatUtil::BigNumToString(Global::isSpeedUp() ? earn * 2 : earn)));
}

void MoneyPanel::OnSpeedUpChange() {
    // Passes the figure undoubled, since OnEarnChange applies the factor; doubling here as well
    // would show four times the income.
    OnEarnChange(ValueHelper::earnMoneyPerSecond());
}

void DiamondPanel::Start() {
    BaseFramework::DataHub::Register(this);
    ApplyRepay();
    UserInfo& user = PlayerData::userInfo();
    OnDiamondChange(user.diamond);
    OnRedEnvelopeChange(user.redEnvelope);
    EventManager::AddEvent(Const::EventKey::ON_DIAMOND_CHANGE, this,
                           &DiamondPanel::OnDiamondChange);
    EventManager::AddEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                           &DiamondPanel::OnRedEnvelopeChange);
    EventManager::AddEvent(Const::EventKey::ON_Get_COUNT, this, &DiamondPanel::OnGetCount);
    EventManager::AddEvent(Const::EventKey::ON_WX_LOGIN, this, &DiamondPanel::LoadHeadImage);
    // The listener is wrapped in WhileAlive, so a click does not reach a destroyed panel.
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &DiamondPanel::OnClick));
    LoadHeadImage();
}

void DiamondPanel::OnClick() {
    // The same flag that shows the badge in ApplyRepay; while it is off, a click does nothing.
    if (!PlayerData::deviceInfo().availiableState) return;
    if (auto& open = UpwardCalls::Current().openUserAccount) open();
}

// Runs at start and again after a WeChat login, because the address may still be empty the first
// time. An empty address or a failed download leaves the present head as it is.
void DiamondPanel::LoadHeadImage() {
    const std::string& url = PlayerData::accountInfo().wxUnionID.headimgurl;
    if (url.empty()) return;
    // The picture may arrive after the panel is destroyed, so the callback holds a handle and
    // checks it instead of keeping this.
    engine::Handle<DiamondPanel> self(this);
    WeChatUtil::GetImage(url, [self](bool ok, std::shared_ptr<engine::Texture> image) {
        DiamondPanel* panel = self.Get();
        if (!panel || !ok || !image) return;
        if (auto* head = panel->headImg.Get()) {
            // Framed in a circle, as on the account page.
            head->texture = image->CircleCut();
            head->gameObject()->SetActive(true);
        }
    });
}

// Takes back the four subscriptions made in Start; an event added there needs its removal here.
void DiamondPanel::OnDestroy() {
    EventManager::RemoveEvent(Const::EventKey::ON_DIAMOND_CHANGE, this,
                              &DiamondPanel::OnDiamondChange);
    EventManager::RemoveEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                              &DiamondPanel::OnRedEnvelopeChange);
    EventManager::RemoveEvent(Const::EventKey::ON_Get_COUNT, this, &DiamondPanel::OnGetCount);
    EventManager::RemoveEvent(Const::EventKey::ON_WX_LOGIN, this, &DiamondPanel::LoadHeadImage);
    // Removes the entry only if it is still this panel, so another DiamondPanel registered in the
    // meantime keeps its place.
    if (BaseFramework::DataHub::Get<DiamondPanel>() == this)
        BaseFramework::DataHub::Remove<DiamondPanel>();
}

void DiamondPanel::OnDiamondChange(int64_t diamond) {
    if (auto* t = diamondText.Get()) t->SetText(std::to_string(diamond));
}

void DiamondPanel::OnRedEnvelopeChange(int64_t coupons) {
    if (auto* t = redEnvelopeText.Get()) t->SetText(std::to_string(coupons));
}

// The flag may have changed since Start, so the badge is set again from the device record.
void DiamondPanel::OnGetCount() {
    ApplyRepay();
}

void DiamondPanel::ApplyRepay() {
    if (auto* g = goRepay.Get()) g->SetActive(PlayerData::deviceInfo().availiableState);
}

}  // namespace rewards
