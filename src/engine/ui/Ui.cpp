/*
 * Creates the current application's UI runtime and event system, then registers the component
 * types and the gallery scene.
 */
#include "engine/ui/Ui.h"

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/UiRuntime.h"

namespace engine::ui {

void RegisterUiTypes();

void InstallUi(App& app) {
    (void)app;
    Runtime();
    input::EventSystem::Current();
    RegisterUiTypes();
    RegisterGallery(app.scenes());
}

}  // namespace engine::ui
