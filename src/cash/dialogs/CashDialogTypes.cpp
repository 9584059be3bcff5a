/*
 * Ties the field names used in the dialog templates to the C++ members that receive them.
 * RegisterCashDialogTypes describes one type after another, giving for each field its template
 * key, the kind of component expected and the member to fill. SetItemTemplate serves the two
 * dialogs that keep a whole item template in a field and build list items from it later. The
 * dialogs' own code then works through the filled members and never looks up a node by name.
 */
#include "cash/dialogs/CashDialogTypes.h"

#include <memory>
#include <string>

#include "_Base/dialogs/DialogTypes.h"
#include "cash/dialogs/BindingPhoneDialog.h"
#include "cash/dialogs/PageButton.h"
#include "cash/dialogs/UserAccountDialog.h"
#include "cash/dialogs/WithDrawDialog.h"
#include "cash/dialogs/WithDrawHistoryDialog.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace cash {

using namespace engine;
using BaseFramework::RegisterDialogType;
using engine::resources::FieldContext;
using engine::resources::Json;

namespace {

/// An item template field: a node tree inside the dialog's template, or the path of a template
/// file.
void SetItemTemplate(std::shared_ptr<const resources::Template>& out, const Json& v,
                     FieldContext& ctx) {
    // The result stays in a local until it is known to be valid, so a failed load or parse reports
    // the error and leaves the field as it was.
    std::shared_ptr<const resources::Template> t;
    // The JSON type picks the source: a string is a path for the resource loader, an object is
    // parsed in place. The parsed one is named after the dialog's template and the field, joined
    // by a dot, so template "A" and field "b" give "A.b".
    if (v.is_string())
        t = resources::Resources::Current().LoadTemplate(v.get<std::string>());
    else if (v.is_object())
        t = resources::Template::FromJson(ctx.templateName() + "." + ctx.fieldName(), v);
    else
        return ctx.Fail("expected an item node or a template path");
    // Both sources signal failure with null, so this one check covers a missing file as well as a
    // malformed node.
    if (!t) return ctx.Fail("the item template is invalid");
    out = std::move(t);
}

}  // namespace

void RegisterCashDialogTypes() {
    // Components that are not dialogs are registered on this reference directly; the dialogs go
    // through RegisterDialogType.
    auto& r = resources::TypeRegistry::Current();

    // The widget for one withdrawal rule. WithDrawDialog looks for this component on the root
    // object of the built item, so the item template has to carry it on its top node and not on a
    // child.
    r.Register<CashRuleItem>("CashRuleItem")
        .ComponentRef<ui::Toggle>("toggle", "Toggle", &CashRuleItem::toggle)
        .ComponentRef<ui::Image>("newUserLimitImg", "Image", &CashRuleItem::newUserLimitImg)
        .ComponentRef<ui::Text>("rmbText", "Text", &CashRuleItem::rmbText)
        .ComponentRef<ui::Text>("needText", "Text", &CashRuleItem::needText);

    // The keys are matched as text, so a key and the templates that use it have to change
    // together, while a member can be renamed here alone. wxBindHint is bound as an object because
    // the dialog just hides it and needs no component of it.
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
        .ObjectRef("wxBindHint", &WithDrawDialog::wxBindHint)
        .ComponentRef<ui::RectTransform>("panel3_2", "RectTransform", &WithDrawDialog::panel3_2)
        .ComponentRef<ui::ToggleGroup>("cashRuleGroupWeChat", "ToggleGroup",
                                       &WithDrawDialog::cashRuleGroupWeChat)
        .ComponentRef<ui::ToggleGroup>("cashRuleGroupAliPay", "ToggleGroup",
                                       &WithDrawDialog::cashRuleGroupAliPay)
        // The item template is a node of the dialog's own template (a string names a template
        // file instead); it is built into an object only for each listed rule.
        .Field("cashRuleItemPrefab",
               [](WithDrawDialog& d, const Json& v, FieldContext& ctx) {
                   // If this fails on a fresh dialog the member stays null; CheckCashRuleList then
                   // logs an error and lists no rule.
                   SetItemTemplate(d.cashRuleItemPrefab, v, ctx);
               })
        .ComponentRef<ui::Button>("withDrawBtn", "Button", &WithDrawDialog::withDrawBtn);

    // There is one set of fields for each channel. SetRule shows one panel and hides the other,
    // and OnCommitClick reads the set that belongs to the chosen channel. The fields ending in 2
    // take the phone or account a second time and must match the first entry.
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

    // Both are plain values and not references. WDAutoSortLayer::Awake reads them once to renumber
    // the canvases, so they have to be filled in before it runs.
    r.Register<WDAutoSortLayer>("WDAutoSortLayer")
        .Member("layer", &WDAutoSortLayer::layer)
        .Member("baseOrder", &WDAutoSortLayer::baseOrder);

    // headImg and nameText keep what the template gives them until a WeChat account is bound; the
    // two amount texts are written each time the dialog is enabled.
    RegisterDialogType<UserAccountDialog>("UserAccountDialog")
        .ComponentRef<ui::RawImage>("headImg", "RawImage", &UserAccountDialog::headImg)
        .ComponentRef<ui::Text>("nameText", "Text", &UserAccountDialog::nameText)
        .ComponentRef<ui::Text>("userCodeText", "Text", &UserAccountDialog::userCodeText)
        .ComponentRef<ui::Text>("redEnvelopeText", "Text", &UserAccountDialog::redEnvelopeText)
        .ComponentRef<ui::Text>("moneyText", "Text", &UserAccountDialog::moneyText)
        .ComponentRef<ui::Button>("withDrawBtn", "Button", &UserAccountDialog::withDrawBtn)
        .ComponentRef<ui::Button>("smashEggBtn", "Button", &UserAccountDialog::smashEggBtn);

    // A list row and not a dialog, so it is registered as a plain component. The two icons are
    // bound as whole objects, the texts by their Text component.
    r.Register<WithDrawHistoryItem>("WithDrawHistoryItem")
        .ObjectRef("aliPayIconImg", &WithDrawHistoryItem::aliPayIconImg)
        .ObjectRef("weChatIconImg", &WithDrawHistoryItem::weChatIconImg)
        .ComponentRef<ui::Text>("statusText", "Text", &WithDrawHistoryItem::statusText)
        .ComponentRef<ui::Text>("creatTimeText", "Text", &WithDrawHistoryItem::creatTimeText)
        .ComponentRef<ui::Text>("doneTimeText", "Text", &WithDrawHistoryItem::doneTimeText);

    // The two colours are read from the template as values, so they can be changed there without
    // touching the code.
    RegisterDialogType<WithDrawHistoryDialog>("WithDrawHistoryDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &WithDrawHistoryDialog::closeBtn)
        .ComponentRef<ui::Button>("switchBtn", "Button", &WithDrawHistoryDialog::switchBtn)
        .ComponentRef<ui::Button>("withDrawingBtn", "Button",
                                  &WithDrawHistoryDialog::withDrawingBtn)
        .ComponentRef<ui::Button>("withDrawDoneBtn", "Button",
                                  &WithDrawHistoryDialog::withDrawDoneBtn)
        .Member("showColor", &WithDrawHistoryDialog::showColor)
        .Member("hideColor", &WithDrawHistoryDialog::hideColor)
        .ComponentRef<ui::RectTransform>("historyContent", "RectTransform",
                                         &WithDrawHistoryDialog::historyContent)
        .ComponentRef<ui::Text>("emptyText", "Text", &WithDrawHistoryDialog::emptyText)
        // The item's node tree, carried inside the dialog's template.
        .Field("itemPrefab", [](WithDrawHistoryDialog& d, const Json& v, FieldContext& ctx) {
            // This goes through the same helper as the rule item, so the path of a template file
            // is accepted here too.
            SetItemTemplate(d.itemPrefab, v, ctx);
        });

    // The dialog's Awake adds click handlers to closeBtn, getCodeBtn and commitButton. The two
    // agreement buttons are bound but get no handler there, because PageButton components do that
    // work.
    RegisterDialogType<BindingPhoneDialog>("BindingPhoneDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &BindingPhoneDialog::closeBtn)
        .ComponentRef<ui::InputField>("phoneNumInptf", "InputField",
                                      &BindingPhoneDialog::phoneNumInptf)
        .ComponentRef<ui::InputField>("codeInptf", "InputField", &BindingPhoneDialog::codeInptf)
        .ComponentRef<ui::Text>("getCodeBtnText", "Text", &BindingPhoneDialog::getCodeBtnText)
        .ComponentRef<ui::Button>("getCodeBtn", "Button", &BindingPhoneDialog::getCodeBtn)
        .ComponentRef<ui::Toggle>("agreementToggle", "Toggle", &BindingPhoneDialog::agreementToggle)
        .ComponentRef<ui::Button>("userAgreementBtn", "Button",
                                  &BindingPhoneDialog::userAgreementBtn)
        .ComponentRef<ui::Button>("privacyAgreementBtn", "Button",
                                  &BindingPhoneDialog::privacyAgreementBtn)
        .ComponentRef<ui::Button>("commitButton", "Button", &BindingPhoneDialog::commitButton);
    // Two of these can share one page: the one on the opening button has show set to true, the one
    // on the page's close button has it set to false.
    r.Register<PageButton>("PageButton")
        .ObjectRef("page", &PageButton::page)
        .Member("show", &PageButton::show);
}

}  // namespace cash
