/*
 * Registers the session's components and dialogs by name with the type registry, and ties the
 * named references to the handle members that receive them. Dialogs go through RegisterDialogType
 * instead of the plain Register call. The shown classes return the same name from TypeName(), so a
 * rename has to change both places.
 */
#include "session/SessionTypes.h"

#include "_Base/dialogs/DialogTypes.h"
#include "engine/resources/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "session/GameManager.h"
#include "session/Loading.h"
#include "session/NetworkErrorDialog.h"

namespace session {

void RegisterSessionTypes() {
    auto& r = engine::resources::TypeRegistry::Current();
    r.Register<GameManager>("GameManager");
    r.Register<GameController>("GameController");
    r.Register<MainCamera>("MainCamera");
    r.Register<Splash>("Splash");
    r.Register<Loading>("Loading")
        .ComponentRef<engine::ui::Image>("bar", "Image", &Loading::bar)
        .ObjectRef("hammer", &Loading::hammer);

    using engine::ui::Button;
    using engine::ui::Text;
    BaseFramework::RegisterDialogType<NetworkErrorDialog>("NetworkErrorDialog")
        .ComponentRef<Button>("retryBtn", "Button", &NetworkErrorDialog::retryBtn)
        .ComponentRef<Button>("cancelBtn", "Button", &NetworkErrorDialog::cancelBtn);
    BaseFramework::RegisterDialogType<NewAppVersionDialog>("NewAppVersionDialog")
        .ComponentRef<Text>("infoText", "Text", &NewAppVersionDialog::infoText)
        .ComponentRef<Button>("downBtn", "Button", &NewAppVersionDialog::downBtn)
        .ComponentRef<Button>("cancelBtn", "Button", &NewAppVersionDialog::cancelBtn);
}

}  // namespace session
