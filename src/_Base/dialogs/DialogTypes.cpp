/*
 * Connects the presentation components to the template system and sets up the sample scene.
 * InstallPresentation fills in UI types the registry lacks, then registers the framework's own
 * components and the scene builder. The builder runs later, when the scene is loaded, and makes
 * its objects in code instead of from a template. The strings given here are the names by which
 * templates refer to types and fields, so renaming one breaks the templates that use it.
 */
#include "_Base/dialogs/DialogTypes.h"

#include "_Base/ScreenFit/ScreenFit.h"
#include "_Base/dialogs/CloseButton.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/dialogs/SampleDialog.h"
#include "_Base/resources/BlindTransition.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace BaseFramework {

void RegisterPresentationTypes() {
    using engine::ui::Button;
    using engine::ui::Image;
    using engine::ui::Text;
    auto& reg = engine::resources::TypeRegistry::Current();

    // RegisterDialogType has already added the settings shared by all dialogs and returns the
    // builder, so only the class's own references follow. Each gives the field name, the type name
    // of the component it points to and the member that receives it.
    RegisterDialogType<SampleDialog>("SampleDialog")
        .ComponentRef<Text>("titleText", "Text", &SampleDialog::titleText)
        .ComponentRef<Button>("closeButton", "Button", &SampleDialog::closeButton);
    reg.Register<SampleDialogOpener>("SampleDialogOpener");

    reg.Register<MessageBoxManager>("MessageBoxManager")
        .ComponentRef<Image>("messageBg", "Image", &MessageBoxManager::messageBg)
        .ComponentRef<Text>("messageText", "Text", &MessageBoxManager::messageText);
    reg.Register<CloseButton>("CloseButton")
        .ComponentRef<Button>("btn", "Button", &CloseButton::btn)
        .ComponentRef<Image>("timeDownImg", "Image", &CloseButton::timeDownImg)
        .ComponentRef<Text>("timeText", "Text", &CloseButton::timeText);

    RegisterScreenFitTypes();
    reg.Register<BlindTransition>("BlindTransition")
        .Member("cellSize", &BlindTransition::cellSize)
        .Member("rotation", &BlindTransition::rotation);
}

void InstallPresentation(engine::App& app) {
    auto& reg = engine::resources::TypeRegistry::Current();
    // The check keeps a registration the UI made itself, which may carry fields that this bare one
    // lacks.
    if (!reg.Has("RectTransform")) reg.Register<engine::ui::RectTransform>("RectTransform");
    if (!reg.Has("Canvas")) reg.Register<engine::ui::Canvas>("Canvas");
    if (!reg.Has("GraphicRaycaster"))
        reg.Register<engine::ui::GraphicRaycaster>("GraphicRaycaster");
    if (!reg.Has("Image")) reg.Register<engine::ui::Image>("Image");
    if (!reg.Has("Text")) reg.Register<engine::ui::Text>("Text");
    if (!reg.Has("Button")) reg.Register<engine::ui::Button>("Button");
    // Comes after the UI types, since the component references registered here name "Text",
    // "Button" and "Image".
    RegisterPresentationTypes();
    // Passes the function itself, so nothing is built until "DialogSample" is loaded.
    app.scenes().Register("DialogSample", BuildDialogSampleScene);
}

void BuildDialogSampleScene(engine::Scene&) {
    using namespace engine::ui;
    auto* root = engine::GameObject::Create("DialogSample");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<Image>()->SetColor({0.93f, 0.89f, 0.80f, 1});

    auto* open = engine::GameObject::Create("OpenSampleDialog", &root->transform());
    auto* rect = open->AddComponent<RectTransform>();
    rect->SetSizeDelta({360, 120});
    open->AddComponent<Image>()->SetColor({0.96f, 0.62f, 0.18f, 1});
    open->AddComponent<Button>();
    // Sits on the same object as the Button, while the button's caption is a separate child below.
    open->AddComponent<SampleDialogOpener>();

    auto* label = engine::GameObject::Create("Label", &open->transform());
    // Stretch makes the label fill the 360 by 120 button, so the centred text sits in its middle.
    label->AddComponent<RectTransform>()->Stretch();
    auto* text = label->AddComponent<Text>();
    text->SetText("打开对话框");
    text->SetFontSize(40);
    text->SetAlignment(TextAnchor::MiddleCenter);
    // The label covers the whole button; taking it out of raycasts lets touches land on the
    // button's image beneath.
    text->raycastTarget = false;
}

}  // namespace BaseFramework
