/*
 * Tells the template registry how to build the two currency bars, tying each named template field
 * to the member handle it fills. The field names must match those in the templates.
 */
#include "rewards/panels/CurrencyPanelTypes.h"

#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "rewards/panels/CurrencyPanels.h"

namespace rewards {

using namespace engine;

void RegisterCurrencyPanelTypes() {
    auto& r = resources::TypeRegistry::Current();
    r.Register<MoneyPanel>("MoneyPanel")
        .ComponentRef<ui::Text>("maxLvInfo", "Text", &MoneyPanel::maxLvInfo)
        .ComponentRef<ui::Text>("moneyText", "Text", &MoneyPanel::moneyText)
        .ComponentRef<ui::Text>("moneyEarnText", "Text", &MoneyPanel::moneyEarnText);
    // goRepay is a handle to a whole game object, not to a component, hence ObjectRef without a
    // component type.
    r.Register<DiamondPanel>("DiamondPanel")
        .ComponentRef<ui::RawImage>("headImg", "RawImage", &DiamondPanel::headImg)
        .ComponentRef<ui::Text>("diamondText", "Text", &DiamondPanel::diamondText)
        .ComponentRef<ui::Text>("redEnvelopeText", "Text", &DiamondPanel::redEnvelopeText)
        .ObjectRef("goRepay", &DiamondPanel::goRepay);
}

}  // namespace rewards
