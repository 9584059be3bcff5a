/*
 * Describes the board's components to the template registry, so that a type can be named and its
 * fields filled by string. Each chain ties a field name and, for references, the component type
 * expected there to a member pointer. No component is created here; the calls only record
 * descriptions in the current registry.
 */
#include "core/board/BoardTypes.h"

#include "core/board/MergeContent.h"
#include "engine/resources/Template.h"

namespace core {

using namespace engine;

void RegisterBoardTypes() {
    auto& r = resources::TypeRegistry::Current();

    // The quoted type names have to match those given to Register: MergeItemStation and
    // MergeEffect are registered further down in this same function.
    r.Register<MergeContent>("MergeContent")
        .ComponentRef<ui::Image>("mergeDragMoveImg", "Image", &MergeContent::mergeDragMoveImg)
        .ComponentRef<MergeEffect>("effectMergeNormal", "MergeEffect",
                                   &MergeContent::effectMergeNormal)
        .ComponentRef<MergeEffect>("effectMergeNew", "MergeEffect", &MergeContent::effectMergeNew)
        .ComponentRefArray<MergeItemStation>("mergeItemStations", "MergeItemStation",
                                             &MergeContent::mergeItemStations);

    // mergeItemGreyColor is a plain value, so it goes through Member, while the other fields point
    // to components.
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

    r.Register<RecycleButton>("RecycleButton").ObjectRef("takeGlow", &RecycleButton::takeGlow);
    r.Register<MergeEffect>("MergeEffect").Member("showTime", &MergeEffect::showTime);
}

}  // namespace core
