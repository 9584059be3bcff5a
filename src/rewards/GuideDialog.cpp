#include "rewards/GuideDialog.h"

#include <cstdlib>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "_Base/extensions/HandleExtension.h"
#include "_Base/extensions/ObjectExtension.h"
#include "_Base/extensions/StringExtension.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/TextFormat.h"
#include "core/board/MergeContent.h"
#include "core/shop/QuickBuyButton.h"
#include "rewards/SmashEgg.h"
#include "rewards/panels/CurrencyPanels.h"
#include "session/records/PlayerData.h"

using session::PlayerData;

using core::Const;
using core::MergeContent;
using core::QuickBuyButton;

namespace rewards {

using BaseFramework::ComponentExtension;
using BaseFramework::DataHub;
using BaseFramework::Localization;

namespace {

template <class C>
void Lift(C* c) {
    ComponentExtension::ChangeCanvasSorting(c, GuideDialog::LIFT_LAYER, GuideDialog::LIFT_ORDER);
}

template <class C>
void Lower(C* c) {
    ComponentExtension::ChangeCanvasUnsorting(c);
}

}  // namespace

// Whole cents, rounded down, written without trailing zeros (1.23, 0.1, 1). Scaling a whole
// number of cents by 0.01 in single precision, as the figure was once made, shows 1098 coupons
// as "0.099999994元".
std::string GuideDialog::CashValueText(int64_t coupons) {
    const int64_t cents = coupons >= 0 ? coupons / 100 : -((-coupons + 99) / 100);
    const int64_t whole = cents / 100, rest = std::abs(cents % 100);
    std::string yuan = (cents < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (rest != 0) {
        yuan += '.';
        yuan += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) yuan += static_cast<char>('0' + rest % 10);
    }
    return BaseFramework::StringExtension::Format(
        Localization::Text("guide_coupon_value", "{0}={1}元"), coupons, yuan);
}

void GuideDialog::Awake() {
    BaseDialog::Awake();
    DataHub::Register(this);
    BaseFramework::OnClick(step3Btn, this, &GuideDialog::ShowStep4);
    BaseFramework::OnClick(step5Btn, this, &GuideDialog::ShowStep6);
    if (auto* panel = step6Panel.Get())
        BaseFramework::OnClick(panel->GetComponent<engine::ui::Button>(), this,
                               &GuideDialog::OnStep6Click);
}

// Resuming waits for Start: the widgets the steps lift have all woken by then. A guide stopped
// before its first step starts there; one stopped after the smash answer (5) goes straight on to
// the last step, since the coupons it showed are already in the wallet.
void GuideDialog::Start() {
    int32_t step = PlayerData::counterInfo().userGuideStep;
    if (step == 0) step = 1;
    if (step == 5) step = FINISHED;
    ShowStep(step);
}

// Whatever the guide lifted goes back with it, however it ends.
void GuideDialog::AfterDestroy() {
    Lower(DataHub::Get<QuickBuyButton>());
    Lower(DataHub::Get<DiamondPanel>());
    if (DataHub::Get<GuideDialog>() == this) DataHub::Remove<GuideDialog>();
    BaseDialog::AfterDestroy();
}

void GuideDialog::ShowPanel(int step) {
    const engine::Handle<engine::GameObject>* panels[] = {&step1Panel, &step2Panel, &step3Panel,
                                                          &step4Panel, &step5Panel, &step6Panel};
    for (auto& t : _handTweens) t.Kill();
    _handTweens.clear();
    for (int i = 0; i < 6; ++i) {
        engine::GameObject* panel = panels[i]->Get();
        if (!panel) continue;
        panel->SetActive(i + 1 == step);
        if (i + 1 != step) continue;
        // The pointing hand of the step nods towards what it points at, at a decoration's rate:
        // it stays on screen for as long as the player takes.
        if (engine::Transform* hand = panel->transform().Find("Hand")) {
            engine::Vec3 at = hand->localPosition();
            _handTweens.push_back(
                engine::DoLocalMove(hand->gameObject(), {at.x + 12, at.y - 16, at.z}, 0.5f)
                    .SetLoops(-1, engine::LoopType::Yoyo)
                    .SetEase(engine::Ease::InOutQuad)
                    .SetMaxRate(engine::kDecorationRate));
        }
    }
    PlayerData::counterInfo().userGuideStep = step;
}

void GuideDialog::ShowStep1() {
    ShowPanel(1);
    Lift(DataHub::Get<QuickBuyButton>());
}

void GuideDialog::ShowStep2() {
    ShowPanel(2);
    Lower(DataHub::Get<QuickBuyButton>());
    if (auto* board = DataHub::Get<MergeContent>()) board->ShowGuide();
}

void GuideDialog::ShowStep3() {
    ShowPanel(3);
    PlayerData::counterInfo().freeSmashCount = 1;
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
}

void GuideDialog::ShowStep4() {
    ShowPanel(4);
    BaseFramework::DialogManager::Open<SmashEggDialog>();
}

void GuideDialog::ShowStep5(int64_t redEnvelope) {
    ShowPanel(5);
    if (auto* t = step5RedEnvelopeText1.Get()) t->SetText(std::to_string(redEnvelope));
    if (auto* t = step5RedEnvelopeText2.Get())
        t->SetText(CashValueText(PlayerData::userInfo().redEnvelope));
}

void GuideDialog::ShowStep6() {
    ShowPanel(6);
    Lift(DataHub::Get<DiamondPanel>());
}

void GuideDialog::ShowStep(int32_t step) {
    switch (step) {
        case 1:
            return ShowStep1();
        case 2:
            return ShowStep2();
        case 3:
            return ShowStep3();
        case 4:
            return ShowStep4();
        case 5:
            return ShowStep5(0);
        case FINISHED:
            return ShowStep6();
        default:
            Close();
    }
}

void GuideDialog::OnStep6Click() {
    PlayerData::SaveAllAndFlush();
    Lower(DataHub::Get<DiamondPanel>());
    Close();
}

}  // namespace rewards
