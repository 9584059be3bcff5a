#include "_Base/dialogs/DialogTypes.h"

#include "_Base/ScreenFit/ScreenFit.h"
#include "_Base/dialogs/CloseButton.h"
#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/dialogs/SampleDialog.h"

namespace BaseFramework {

void RegisterPresentationTypes() {
    using engine::ui::Button;
    using engine::ui::Image;
    using engine::ui::Text;
    auto& reg = engine::resources::TypeRegistry::Current();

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
}

}  // namespace BaseFramework
