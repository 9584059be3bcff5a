#include "core/board/GameTypes.h"

#include "core/board/MergeContent.h"
#include "engine/resources/Template.h"
#include "rewards/panels/CurrencyPanels.h"
#include "session/panels/GameMainUI.h"
#include "session/GameManager.h"

using namespace engine;
using engine::resources::Binding;
using engine::resources::BindingTable;
using engine::resources::FieldContext;
using engine::resources::Json;

void RegisterBoardTypes() {
    auto& r = resources::TypeRegistry::Current();

    // A component's "type" key names its type, so an image's drawing kind goes by this name.
    if (r.Has("Image"))
        r.Extend<ui::Image>("Image").Field(
            "imageType", [](ui::Image& img, const Json& v, FieldContext& ctx) {
                static const std::pair<const char*, ui::Image::Type> kinds[] = {
                    {"Simple", ui::Image::Type::Simple},
                    {"Sliced", ui::Image::Type::Sliced},
                    {"Filled", ui::Image::Type::Filled}};
                for (auto& [name, kind] : kinds)
                    if (v.is_string() && v.get<std::string>() == name) return void(img.type = kind);
                ctx.Fail("expected Simple, Sliced or Filled");
            });

    r.Register<MergeContent>("MergeContent")
        .ComponentRef<ui::Image>("mergeDragMoveImg", "Image", &MergeContent::mergeDragMoveImg)
        .ComponentRef<MergeEffect>("effectMergeNormal", "MergeEffect",
                                   &MergeContent::effectMergeNormal)
        .ComponentRef<MergeEffect>("effectMergeNew", "MergeEffect", &MergeContent::effectMergeNew)
        // An array of station references; each element is bound as "mergeItemStations[i]" so
        // tools can address one station of the board.
        .Field("mergeItemStations", [](MergeContent& c, const Json& v, FieldContext& ctx) {
            if (!v.is_array()) return ctx.Fail("expected an array of station references");
            c.mergeItemStations.clear();
            for (size_t i = 0; i < v.size(); ++i) {
                Component* found = ctx.ResolveComponent(v[i], "MergeItemStation");
                auto* station = dynamic_cast<MergeItemStation*>(found);
                if (!station) return ctx.Fail("element " + std::to_string(i) + " is no station");
                c.mergeItemStations.emplace_back(station);
                BindingTable::Current().Add(Binding{Handle<Component>(&c), "MergeContent",
                                                    "mergeItemStations[" + std::to_string(i) + "]",
                                                    Handle<GameObject>(station->gameObject())});
            }
        });

    r.Register<MergeItemStation>("MergeItemStation")
        .ComponentRef<ui::Image>("mergeItemImg", "Image", &MergeItemStation::mergeItemImg)
        .ComponentRef<ui::Image>("lvUpImgLeft", "Image", &MergeItemStation::lvUpImgLeft)
        .ComponentRef<ui::Image>("lvUpImgRight", "Image", &MergeItemStation::lvUpImgRight)
        .ComponentRef<ui::Button>("bubbleBtn", "Button", &MergeItemStation::bubbleBtn)
        .ComponentRef<ui::Image>("bubbleMoneyImg", "Image", &MergeItemStation::bubbleMoneyImg)
        .ComponentRef<ui::Image>("bubbleDiamondImg", "Image", &MergeItemStation::bubbleDiamondImg)
        .ComponentRef<ui::Image>("lvImg", "Image", &MergeItemStation::lvImg)
        .ComponentRef<ui::Text>("lvText", "Text", &MergeItemStation::lvText)
        .ComponentRef<ui::Text>("earnText", "Text", &MergeItemStation::earnText)
        .Member("mergeItemGreyColor", &MergeItemStation::mergeItemGreyColor);

    r.Register<RecycleButton>("RecycleButton");
    r.Register<MergeEffect>("MergeEffect").Member("showTime", &MergeEffect::showTime);

    r.Register<MoneyPanel>("MoneyPanel")
        .ComponentRef<ui::Text>("maxLvInfo", "Text", &MoneyPanel::maxLvInfo)
        .ComponentRef<ui::Text>("moneyText", "Text", &MoneyPanel::moneyText)
        .ComponentRef<ui::Text>("moneyEarnText", "Text", &MoneyPanel::moneyEarnText);
    r.Register<DiamondPanel>("DiamondPanel")
        .ComponentRef<ui::RawImage>("headImg", "RawImage", &DiamondPanel::headImg)
        .ComponentRef<ui::Text>("diamondText", "Text", &DiamondPanel::diamondText)
        .ComponentRef<ui::Text>("redEnvelopeText", "Text", &DiamondPanel::redEnvelopeText)
        .ObjectRef("goRepay", &DiamondPanel::goRepay);

    r.Register<GameMainUI>("GameMainUI")
        .ComponentRef<ui::Text>("messageText", "Text", &GameMainUI::messageText);
    r.Register<GameManager>("GameManager");
    r.Register<GameController>("GameController");
    r.Register<MainCamera>("MainCamera");
}
