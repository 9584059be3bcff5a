/*
 * Fills the account page and keeps it current while it is enabled. OnEnable draws the name,
 * picture and amounts once and subscribes the same two methods to the event manager, so later
 * changes take the same path as the first drawing. AfterDisable undoes this: it closes the ad and
 * removes both subscriptions, which have to stay paired with those in OnEnable.
 */
#include "cash/dialogs/UserAccountDialog.h"

#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/log/TextFormat.h"
#include "ads/AdPlacements.h"
#include "analytics/AnalyticsUtil.h"
#include "cash/WeChatUtil.h"
#include "cash/dialogs/WithDrawDialog.h"
#include "core/Const.h"
#include "session/records/PlayerData.h"

using session::PlayerData;
using session::WXUnionID;

using core::Const;

namespace cash {

using BaseFramework::AnalyticsUtil;

using ADBridge::CloseFeedAd;
using ADBridge::ShowFeedAd;

using BaseFramework::EventManager;

std::string UserAccountDialog::MoneyText(int64_t coupons) {
    // Both operands are cast before the division; dividing the integers would turn 3500 coupons
    // into 0.
    return BaseFramework::FloatToText(static_cast<float>(coupons) /
                                      static_cast<float>(COUPONS_PER_YUAN));
}

void UserAccountDialog::Awake() {
    BaseDialog::Awake();
    BaseFramework::OnClick(withDrawBtn, this, &UserAccountDialog::OnWithDrawClick);
}

void UserAccountDialog::OnWithDrawClick() {
    BaseFramework::DialogManager::Open<WithDrawDialog>();
    Close();
}

void UserAccountDialog::OnEnable() {
    BaseDialog::OnEnable();
    ShowFeedAd();
    CheckWeChatLogin();
    EventManager::AddEvent(Const::EventKey::ON_WX_LOGIN, this,
                           &UserAccountDialog::CheckWeChatLogin);
    AnalyticsUtil::Log("account_open");
    // The event only brings later changes, so the present count is drawn by hand here.
    OnRedEnvelopeChange(PlayerData::userInfo().redEnvelope);
    EventManager::AddEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                           &UserAccountDialog::OnRedEnvelopeChange);
}

void UserAccountDialog::AfterDisable() {
    CloseFeedAd();
    EventManager::RemoveEvent(Const::EventKey::ON_WX_LOGIN, this,
                              &UserAccountDialog::CheckWeChatLogin);
    EventManager::RemoveEvent(Const::EventKey::ON_REDENVELOPE_CHANGE, this,
                              &UserAccountDialog::OnRedEnvelopeChange);
    BaseDialog::AfterDisable();
}

void UserAccountDialog::CheckWeChatLogin() {
    const WXUnionID& bound = PlayerData::accountInfo().wxUnionID;
    if (bound.IsDefult()) return;
    // The name is set before the picture address is checked, so an account without a picture still
    // shows its name.
    if (auto* t = nameText.Get()) t->SetText(bound.nickname);
    if (bound.headimgurl.empty()) return;
    // The picture may arrive after the page is gone; the handle then gives null and the picture is
    // dropped.
    engine::Handle<UserAccountDialog> self(this);
    WeChatUtil::GetImage(bound.headimgurl, [self](bool ok, std::shared_ptr<engine::Texture> image) {
        UserAccountDialog* d = self.Get();
        if (!d || !ok || !image) return;
        if (auto* head = d->headImg.Get()) {
            // The page frames the picture in a circle; the picture arrives square.
            head->texture = image->CircleCut();
            head->gameObject()->SetActive(true);
        }
    });
}

void UserAccountDialog::OnRedEnvelopeChange(int64_t redEnvelope) {
    if (auto* t = redEnvelopeText.Get()) t->SetText(std::to_string(redEnvelope));
    if (auto* t = moneyText.Get()) t->SetText(MoneyText(redEnvelope));
}

}  // namespace cash
