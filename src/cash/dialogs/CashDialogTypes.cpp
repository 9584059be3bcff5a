#include "cash/dialogs/CashDialogTypes.h"

#include <memory>
#include <string>

#include "_Base/dialogs/DialogTypes.h"
#include "cash/dialogs/WithDrawDialog.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;
using BaseFramework::RegisterDialogType;
using engine::resources::FieldContext;
using engine::resources::Json;

void RegisterCashDialogTypes() {
    auto& r = resources::TypeRegistry::Current();

    r.Register<CashRuleItem>("CashRuleItem")
        .ComponentRef<ui::Toggle>("toggle", "Toggle", &CashRuleItem::toggle)
        .ComponentRef<ui::Image>("newUserLimitImg", "Image", &CashRuleItem::newUserLimitImg)
        .ComponentRef<ui::Text>("rmbText", "Text", &CashRuleItem::rmbText)
        .ComponentRef<ui::Text>("needText", "Text", &CashRuleItem::needText);

    RegisterDialogType<WithDrawDialog>("WithDrawDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &WithDrawDialog::closeBtn)
        .ComponentRef<ui::Text>("currentRedEnvolopeText", "Text",
                                &WithDrawDialog::currentRedEnvolopeText)
        .ComponentRef<ui::Button>("historyBtn", "Button", &WithDrawDialog::historyBtn)
        .ComponentRef<ui::Toggle>("toggleWeChat", "Toggle", &WithDrawDialog::toggleWeChat)
        .ComponentRef<ui::Toggle>("toggleAliPay", "Toggle", &WithDrawDialog::toggleAliPay)
        .ComponentRef<ui::RawImage>("wxHeadImage", "RawImage", &WithDrawDialog::wxHeadImage)
        .ComponentRef<ui::Text>("wxNameText", "Text", &WithDrawDialog::wxNameText)
        .ComponentRef<ui::Button>("wxBindBtn", "Button", &WithDrawDialog::wxBindBtn)
        .ComponentRef<ui::Text>("wxBindBtnText", "Text", &WithDrawDialog::wxBindBtnText)
        .ComponentRef<ui::RectTransform>("panel3_2", "RectTransform", &WithDrawDialog::panel3_2)
        .ComponentRef<ui::ToggleGroup>("cashRuleGroupWeChat", "ToggleGroup",
                                       &WithDrawDialog::cashRuleGroupWeChat)
        .ComponentRef<ui::ToggleGroup>("cashRuleGroupAliPay", "ToggleGroup",
                                       &WithDrawDialog::cashRuleGroupAliPay)
        // The item template is a node of the dialog's own template (a string names a template
        // file instead); it is built into an object only for each listed rule.
        .Field("cashRuleItemPrefab",
               [](WithDrawDialog& d, const Json& v, FieldContext& ctx) {
                   std::shared_ptr<const resources::Template> t;
                   if (v.is_string())
                       t = resources::Resources::Current().LoadTemplate(v.get<std::string>());
                   else if (v.is_object())
                       t = resources::Template::FromJson("WithDrawDialog.cashRuleItemPrefab", v);
                   else
                       return ctx.Fail("expected an item node or a template path");
                   if (!t) return ctx.Fail("the rule item template is invalid");
                   d.cashRuleItemPrefab = std::move(t);
               })
        .ComponentRef<ui::Button>("withDrawBtn", "Button", &WithDrawDialog::withDrawBtn);

    RegisterDialogType<WithDrawAccountDialog>("WithDrawAccountDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &WithDrawAccountDialog::closeBtn)
        .ComponentRef<ui::Text>("moneyText", "Text", &WithDrawAccountDialog::moneyText)
        .ObjectRef("weChatPanel", &WithDrawAccountDialog::weChatPanel)
        .ObjectRef("weChatImg", &WithDrawAccountDialog::weChatImg)
        .ComponentRef<ui::InputField>("weChatNameInptf", "InputField",
                                      &WithDrawAccountDialog::weChatNameInptf)
        .ComponentRef<ui::InputField>("weChatPhoneNumInptf", "InputField",
                                      &WithDrawAccountDialog::weChatPhoneNumInptf)
        .ComponentRef<ui::InputField>("weChatPhoneNumInptf2", "InputField",
                                      &WithDrawAccountDialog::weChatPhoneNumInptf2)
        .ObjectRef("aliPayPanel", &WithDrawAccountDialog::aliPayPanel)
        .ObjectRef("aliPayImg", &WithDrawAccountDialog::aliPayImg)
        .ComponentRef<ui::InputField>("aliPayNameInptf", "InputField",
                                      &WithDrawAccountDialog::aliPayNameInptf)
        .ComponentRef<ui::InputField>("aliPayPhoneNumInptf", "InputField",
                                      &WithDrawAccountDialog::aliPayPhoneNumInptf)
        .ComponentRef<ui::InputField>("aliPayPhoneNumInptf2", "InputField",
                                      &WithDrawAccountDialog::aliPayPhoneNumInptf2)
        .ComponentRef<ui::Button>("commitBtn", "Button", &WithDrawAccountDialog::commitBtn);

    r.Register<WDAutoSortLayer>("WDAutoSortLayer")
        .Member("layer", &WDAutoSortLayer::layer)
        .Member("baseOrder", &WDAutoSortLayer::baseOrder);
}
