#pragma once

namespace engine {
class App;
class SceneManager;
}  // namespace engine

namespace engine::ui {

/// Sets the UI up in an application: the event system and its pointer phase, the late-phase
/// layout pass, the UI component types known to templates, and the "Gallery" scene. Safe to call
/// more than once. The platform calls it before the first scene loads; tests that use widgets
/// without it get the event system and the layout pass made on first use.
void InstallUi(App& app);

/// Runs pending layout (layout groups, fitters, scroll views, list views) now. The late phase of
/// every frame does it too; BuildDrawList and raycasts call it so what is drawn and hit matches.
void RunLayout();

/// Registers the widget gallery scene "Gallery": one of each widget, built in code.
void RegisterGallery(SceneManager& scenes);

}  // namespace engine::ui
