/*
 * Ties the classes of the shop, the speed-up, the offers and the purchase buttons to the type and
 * field names that templates use for them. One function does it in a straight run: it fetches the
 * current registry, then adds one type after another, each followed by a chain of calls that pair
 * a field name with a member pointer. Nothing is created here; the registry only learns how to
 * fill such objects. The handles listed here are the ones the components later read with `Get()`.
 */
#include "core/shop/ShopTypes.h"

#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/DialogTypes.h"
#include "core/shop/FlyEgg.h"
#include "core/shop/Offers.h"
#include "core/shop/QuickBuyButton.h"
#include "core/shop/ShopDialog.h"
#include "core/shop/SpeedUp.h"
#include "engine/resources/Template.h"

namespace core {

using namespace engine;
using BaseFramework::RegisterDialogType;

// The compiler checks the member pointers but not the strings, so renaming a field in C++ leaves
// its string as it was, and a mistyped string still builds.
void RegisterShopTypes() {
    auto& r = resources::TypeRegistry::Current();

    // `ObjectRef` is for handles to a whole game object, `ComponentRef` for handles to one
    // component, whose type name is given as the second string.
    r.Register<QuickBuyButton>("QuickBuyButton")
        .ObjectRef("buyPanel", &QuickBuyButton::buyPanel)
        .ComponentRef<ui::Text>("buyItemText", "Text", &QuickBuyButton::buyItemText)
        .ComponentRef<ui::Button>("videoPanel", "Button", &QuickBuyButton::videoPanel)
        .ComponentRef<ui::Image>("eggImg", "Image", &QuickBuyButton::eggImg);
    r.Register<ShopButton>("ShopButton");

    // Dialog classes are registered through `RegisterDialogType`, plain components through the
    // registry itself. The field chain is the same for both.
    RegisterDialogType<ShopDialog>("ShopDialog")
        .ComponentRef<ui::ListView>("loopListView", "ListView", &ShopDialog::loopListView)
        .ComponentRef<ui::Text>("moneyText", "Text", &ShopDialog::moneyText)
        .ComponentRef<ui::Button>("closeBtn", "Button", &ShopDialog::closeBtn);
    // `itemList` is a vector of handles, hence the array form; its element type is named by the
    // string under which the cell is registered next.
    r.Register<ShopRowItem>("ShopRowItem")
        .ComponentRefArray<ShopCellItem>("itemList", "ShopCellItem", &ShopRowItem::itemList);
    // The two price sprites are shared assets rather than components, so they go through `Member`.
    // The cell's index, state and prices are left out: they are run-time values, not template
    // data.
    r.Register<ShopCellItem>("ShopCellItem")
        .ComponentRef<ui::Image>("eggImg", "Image", &ShopCellItem::eggImg)
        .ComponentRef<ui::ColorEffect>("eggImgUIEffect", "ColorEffect",
                                       &ShopCellItem::eggImgUIEffect)
        .ComponentRef<ui::Text>("eggNameText", "Text", &ShopCellItem::eggNameText)
        .ComponentRef<ui::Image>("lvImg", "Image", &ShopCellItem::lvImg)
        .ComponentRef<ui::Text>("lvText", "Text", &ShopCellItem::lvText)
        .ComponentRef<ui::Button>("buyBtn", "Button", &ShopCellItem::buyBtn)
        .ComponentRef<ui::Image>("priceTypeImg", "Image", &ShopCellItem::priceTypeImg)
        .Member("priceMoneySprite", &ShopCellItem::priceMoneySprite)
        .Member("priceDiamondSprite", &ShopCellItem::priceDiamondSprite)
        .ComponentRef<ui::Text>("priceText", "Text", &ShopCellItem::priceText)
        .ComponentRef<ui::Button>("lockBtn", "Button", &ShopCellItem::lockBtn)
        .ComponentRef<ui::Image>("moreImg", "Image", &ShopCellItem::moreImg);

    // The string keeps the leading underscore of the member.
    r.Register<FlyEgg>("FlyEgg").Member("_duration", &FlyEgg::_duration);
    r.Register<EggButton>("EggButton");

    // Only the references are listed; the countdown and the running flag start from their defaults
    // in the class.
    r.Register<SpeedUpButton>("SpeedUpButton")
        .ObjectRef("normalPanel", &SpeedUpButton::normalPanel)
        .ObjectRef("upingPanel", &SpeedUpButton::upingPanel)
        .ComponentRef<ui::Image>("upImage", "Image", &SpeedUpButton::upImage)
        .ComponentRef<ui::Text>("leftTimeText", "Text", &SpeedUpButton::leftTimeText)
        .ObjectRef("coinEffect", &SpeedUpButton::coinEffect);
    RegisterDialogType<SpeedUpDialog>("SpeedUpDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &SpeedUpDialog::closeBtn)
        .ComponentRef<ui::Button>("buyBtn", "Button", &SpeedUpDialog::buyBtn)
        .ComponentRef<ui::Button>("videoBtn", "Button", &SpeedUpDialog::videoBtn);

    // The fields ending in 1 and 2 describe two separate eggs and have the same types, so a
    // swapped pair would compile without complaint.
    RegisterDialogType<FreeVideoUpgradeDialog>("FreeVideoUpgradeDialog")
        .ComponentRef<ui::Text>("titleText", "Text", &FreeVideoUpgradeDialog::titleText)
        .ComponentRef<ui::Button>("videoBtn", "Button", &FreeVideoUpgradeDialog::videoBtn)
        .ComponentRef<ui::Image>("eggImg1", "Image", &FreeVideoUpgradeDialog::eggImg1)
        .ComponentRef<ui::Text>("eggName1", "Text", &FreeVideoUpgradeDialog::eggName1)
        .ComponentRef<ui::Text>("eggLV1", "Text", &FreeVideoUpgradeDialog::eggLV1)
        .ComponentRef<ui::Image>("eggImg2", "Image", &FreeVideoUpgradeDialog::eggImg2)
        .ComponentRef<ui::Text>("eggName2", "Text", &FreeVideoUpgradeDialog::eggName2)
        .ComponentRef<ui::Text>("eggLV2", "Text", &FreeVideoUpgradeDialog::eggLV2)
        .ComponentRef<ui::Button>("closeBtn", "Button", &FreeVideoUpgradeDialog::closeBtn);
    RegisterDialogType<NewLevelItemDialog>("NewLevelItemDialog")
        .ComponentRef<ui::Button>("claimBtn", "Button", &NewLevelItemDialog::claimBtn)
        .ComponentRef<ui::Text>("lvText", "Text", &NewLevelItemDialog::lvText)
        .ComponentRef<ui::Image>("eggImg", "Image", &NewLevelItemDialog::eggImg)
        .ComponentRef<ui::Button>("closeBtn", "Button", &NewLevelItemDialog::closeBtn);
}

}  // namespace core
