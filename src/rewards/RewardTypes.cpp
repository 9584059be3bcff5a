/*
 * Binds the reward dialogs and widgets to the names that templates use for them. Each chain starts
 * from a type name and pairs field names with the members they fill: ObjectRef for whole objects,
 * ComponentRef for a component with its type name, Member for plain values. Dialogs go through
 * RegisterDialogType and the other widgets through the current TypeRegistry. The task widgets
 * share two helpers, so their common fields are read and checked in one place.
 */
#include "rewards/RewardTypes.h"

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "_Base/dialogs/DialogTypes.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "rewards/GuideDialog.h"
#include "rewards/PrizeMoneyDialog.h"
#include "rewards/SettingPanel.h"
#include "rewards/SmashEgg.h"
#include "rewards/Tasks.h"

using core::EggButton;

namespace rewards {

using namespace engine;
using BaseFramework::RegisterDialogType;
using engine::resources::FieldContext;
using engine::resources::Json;

namespace {

/// A list of task kinds given as numbers.
template <class T>
void TaskTypesField(resources::TypeBuilder<T>& b) {
    // The list is emptied before it is filled, so applying the field again replaces the kinds
    // instead of adding to them. Order and duplicates are kept: [2, 2] gives two entries.
    b.Field("types", [](T& c, const Json& v, FieldContext& ctx) {
        if (!v.is_array()) return ctx.Fail("expected an array of task kinds");
        c.types.clear();
        for (const Json& t : v) {
            // The value is checked as 64 bits before it is narrowed to 32. Read straight as 32
            // bits, 4294967297 would wrap to 1 and pass. A bad entry stops the loop with the
            // earlier ones already stored: [1, 2, 9] fails at 9 and leaves 1 and 2 in types.
            if (!t.is_number_integer() || t.get<int64_t>() < 1 || t.get<int64_t>() > 6)
                return ctx.Fail("a task kind is a whole number from 1 to 6");
            c.types.push_back(t.get<int32_t>());
        }
    });
}

// The builder comes by value so that the result of Register can be passed straight in. Here it has
// a name, which the non-const reference of TaskTypesField needs.
template <class T>
void TaskListFields(resources::TypeBuilder<T> b) {
    // The lambdas reach the members by name through T, so a type passed here must have itemPrefab,
    // content and types or it does not compile. The word "template" is needed because the type of
    // b depends on T.
    b.template Setter<std::string>("itemPrefab",
                                   [](T& c, std::string path) { c.itemPrefab = std::move(path); })
        .template ComponentRef<ui::RectTransform>(
            "content", "RectTransform", [](T& c, ui::RectTransform* rt) { c.content = rt; });
    TaskTypesField(b);
}

}  // namespace

void RegisterRewardTypes() {
    auto& r = resources::TypeRegistry::Current();

    // Templates depend on the strings, not on the members: a member can be renamed as long as its
    // string stays. The spelling counts too, as with "readEnvelopeText" beside "redEnvelopeImg".
    RegisterDialogType<PrizeMoneyDialog>("PrizeMoneyDialog")
        .ComponentRef<ui::Text>("titleText", "Text", &PrizeMoneyDialog::titleText)
        .ComponentRef<BaseFramework::CloseButton>("closeButton", "CloseButton",
                                                  &PrizeMoneyDialog::closeButton)
        .ComponentRef<ui::Image>("moneyImg", "Image", &PrizeMoneyDialog::moneyImg)
        .ComponentRef<ui::Text>("moneyText", "Text", &PrizeMoneyDialog::moneyText)
        .ComponentRef<ui::Image>("diamondImg", "Image", &PrizeMoneyDialog::diamondImg)
        .ComponentRef<ui::Text>("diamondText", "Text", &PrizeMoneyDialog::diamondText)
        .ComponentRef<ui::Image>("redEnvelopeImg", "Image", &PrizeMoneyDialog::redEnvelopeImg)
        .ComponentRef<ui::Text>("readEnvelopeText", "Text", &PrizeMoneyDialog::readEnvelopeText)
        .ComponentRef<ui::Button>("videoBtn", "Button", &PrizeMoneyDialog::videoBtn)
        .ComponentRef<ui::Text>("videoBtnText", "Text", &PrizeMoneyDialog::videoBtnText)
        .ComponentRef<ui::Button>("claimBtn", "Button", &PrizeMoneyDialog::claimBtn);
    // The close control differs from the one in PrizeMoneyDialog: here it is "closeBtn", a plain
    // Button, there "closeButton", a CloseButton. A template cannot swap one for the other.
    RegisterDialogType<VideoMoneyDialog>("VideoMoneyDialog")
        .ComponentRef<ui::Text>("titleText", "Text", &VideoMoneyDialog::titleText)
        .ComponentRef<ui::Button>("videoBtn", "Button", &VideoMoneyDialog::videoBtn)
        .ComponentRef<ui::Text>("moneyText", "Text", &VideoMoneyDialog::moneyText)
        .ComponentRef<ui::Button>("closeBtn", "Button", &VideoMoneyDialog::closeBtn);

    // The builder is kept in a variable because TaskTypesField takes it by reference and could not
    // bind to a temporary.
    auto taskButton =
        r.Register<TaskButton>("TaskButton")
            .ObjectRef("redPoint", &TaskButton::redPoint)
            .ComponentRef<ui::Text>("redPointText", "Text", &TaskButton::redPointText);
    TaskTypesField(taskButton);
    // The two content components are named here by strings, and their types are registered just
    // below under the same strings. Change both places together.
    RegisterDialogType<TaskDialog>("TaskDialog")
        .ComponentRef<DailyTaskContent>("dailyTaskContent", "DailyTaskContent",
                                        &TaskDialog::dailyTaskContent)
        .ComponentRef<AchieveTaskContent>("achieveTaskContent", "AchieveTaskContent",
                                          &TaskDialog::achieveTaskContent)
        .ComponentRef<ui::Button>("dailyBtn", "Button", &TaskDialog::dailyBtn)
        .ComponentRef<ui::Button>("achieveBtn", "Button", &TaskDialog::achieveBtn)
        .ComponentRef<ui::Button>("closeBtn", "Button", &TaskDialog::closeBtn);
    // Both lists get the same three fields: itemPrefab, content and types. A field added to
    // TaskListFields reaches both of them.
    TaskListFields(r.Register<DailyTaskContent>("DailyTaskContent"));
    TaskListFields(r.Register<AchieveTaskContent>("AchieveTaskContent"));
    r.Register<TaskItem>("TaskItem")
        .ComponentRef<ui::Text>("titleText", "Text", &TaskItem::titleText)
        .ComponentRef<ui::Image>("rewardTypeImg", "Image", &TaskItem::rewardTypeImg)
        .Member("rewardMoneySprite", &TaskItem::rewardMoneySprite)
        .Member("rewardDiamondSprite", &TaskItem::rewardDiamondSprite)
        .ComponentRef<ui::Text>("rewardText", "Text", &TaskItem::rewardText)
        .ComponentRef<ui::Image>("barImg", "Image", &TaskItem::barImg)
        .ComponentRef<ui::Text>("barText", "Text", &TaskItem::barText)
        .ComponentRef<ui::Button>("claimBtn", "Button", &TaskItem::claimBtn)
        .ComponentRef<ui::Text>("claimBtnText", "Text", &TaskItem::claimBtnText);

    // Steps 3 and 5 have a button of their own here, the other steps just a panel. SmashEggDialog
    // moves the guide on to step 5 or step 6 after the guided try.
    RegisterDialogType<GuideDialog>("GuideDialog")
        .ObjectRef("step1Panel", &GuideDialog::step1Panel)
        .ObjectRef("step2Panel", &GuideDialog::step2Panel)
        .ObjectRef("step3Panel", &GuideDialog::step3Panel)
        .ComponentRef<ui::Button>("step3Btn", "Button", &GuideDialog::step3Btn)
        .ObjectRef("step4Panel", &GuideDialog::step4Panel)
        .ObjectRef("step5Panel", &GuideDialog::step5Panel)
        .ComponentRef<ui::Text>("step5RedEnvelopeText1", "Text",
                                &GuideDialog::step5RedEnvelopeText1)
        .ComponentRef<ui::Text>("step5RedEnvelopeText2", "Text",
                                &GuideDialog::step5RedEnvelopeText2)
        .ComponentRef<ui::Button>("step5Btn", "Button", &GuideDialog::step5Btn)
        .ObjectRef("step6Panel", &GuideDialog::step6Panel);

    // The eggs sit in an array, and a member pointer cannot name one element, so each slot gets a
    // lambda. The slot number is also the index that the egg's click reports and that HitSequence
    // uses to place the hammer and break the egg, so the numbers in name and slot must agree. An
    // egg left unset is skipped by the dialog's loops.
    RegisterDialogType<SmashEggDialog>("SmashEggDialog")
        .ComponentRef<ui::Button>("closeBtn", "Button", &SmashEggDialog::closeBtn)
        .ComponentRef<ui::Text>("userGuideText", "Text", &SmashEggDialog::userGuideText)
        .ComponentRef<EggButton>("eggBtn0", "EggButton",
                                 [](SmashEggDialog& d, EggButton* e) { d.eggBtns[0] = e; })
        .ComponentRef<EggButton>("eggBtn1", "EggButton",
                                 [](SmashEggDialog& d, EggButton* e) { d.eggBtns[1] = e; })
        .ComponentRef<EggButton>("eggBtn2", "EggButton",
                                 [](SmashEggDialog& d, EggButton* e) { d.eggBtns[2] = e; })
        .ComponentRef<ui::Text>("smashHintText", "Text", &SmashEggDialog::smashHintText)
        .ComponentRef<ui::Text>("messageText", "Text", &SmashEggDialog::messageText)
        .ObjectRef("eggHitEffect", &SmashEggDialog::eggHitEffect)
        .ComponentRef<ui::RectTransform>("hammerImg", "RectTransform", &SmashEggDialog::hammerImg)
        .ComponentRef<ui::Button>("buySmashBtn", "Button", &SmashEggDialog::buySmashBtn)
        .ObjectRef("buySmashLimit", &SmashEggDialog::buySmashLimit)
        .ObjectRef("buySmashEnable", &SmashEggDialog::buySmashEnable)
        .ComponentRef<ui::Button>("freeSmashBtn", "Button", &SmashEggDialog::freeSmashBtn)
        .ComponentRef<ui::Text>("freeTimeText", "Text", &SmashEggDialog::freeTimeText)
        .ComponentRef<ui::Button>("videoSmashBtn", "Button", &SmashEggDialog::videoSmashBtn)
        .ComponentRef<ui::Button>("settingBtn", "Button", &SmashEggDialog::settingBtn)
        .ObjectRef("settingContent", &SmashEggDialog::settingContent)
        .ComponentRef<ui::Button>("settingCloseBtn", "Button", &SmashEggDialog::settingCloseBtn);
    // The text has to sit directly under the badge object: CheckFreeTimes shows, hides and pulses
    // the parent of freeTimesText.
    r.Register<SmashButton>("SmashButton")
        .ComponentRef<ui::Text>("freeTimesText", "Text", &SmashButton::freeTimesText);
    // SmashSetting::Awake loads the row template from itemPrefab and puts the rows under content.
    // If either is missing it logs an error and builds no list.
    r.Register<SmashSetting>("SmashSetting")
        .ComponentRef<ui::Scrollbar>("bar", "Scrollbar", &SmashSetting::bar)
        .Member("itemPrefab", &SmashSetting::itemPrefab)
        .ComponentRef<ui::RectTransform>("content", "RectTransform", &SmashSetting::content);
    // The row template needs this component on the object that Instantiate returns, since Awake
    // looks for it there and leaves a row without it unfilled.
    r.Register<SmashSettingItem>("SmashSettingItem")
        .ComponentRef<ui::Text>("lvText", "Text", &SmashSettingItem::lvText)
        .ComponentRef<ui::Text>("rewardText", "Text", &SmashSettingItem::rewardText);

    // The sprites come in on/off pairs, one pair for each switch. The panel puts them on an Image
    // found on the same object as the switch's Button, so the template needs both components
    // there.
    r.Register<SettingPanel>("SettingPanel")
        .ComponentRef<ui::Button>("settingBtn", "Button", &SettingPanel::settingBtn)
        .ObjectRef("content", &SettingPanel::content)
        .ComponentRef<ui::Button>("closeBtn", "Button", &SettingPanel::closeBtn)
        .ComponentRef<ui::Button>("audioBtn", "Button", &SettingPanel::audioBtn)
        .ComponentRef<ui::Button>("musicBtn", "Button", &SettingPanel::musicBtn)
        .ComponentRef<ui::Button>("vibratorBtn", "Button", &SettingPanel::vibratorBtn)
        .Member("audioOnSprite", &SettingPanel::audioOnSprite)
        .Member("audioOffSprite", &SettingPanel::audioOffSprite)
        .Member("musicOnSprite", &SettingPanel::musicOnSprite)
        .Member("musicOffSprite", &SettingPanel::musicOffSprite)
        .Member("vibratorOnSprite", &SettingPanel::vibratorOnSprite)
        .Member("vibratorOffSprite", &SettingPanel::vibratorOffSprite);
}

}  // namespace rewards
