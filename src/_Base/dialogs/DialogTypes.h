#pragma once

// Template registration of dialog classes: every dialog's per-template settings are fields of
// its component, named as on the class.

#include <string>

#include "_Base/dialogs/Dialog.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"

namespace BaseFramework {

/// Registers dialog class T under `name` with the settings every dialog has; chain the class's
/// own fields on the result.
template <class T>
engine::resources::TypeBuilder<T> RegisterDialogType(const std::string& name) {
    auto b = engine::resources::TypeRegistry::Current().Register<T>(name);
    b.template Member<bool>("ignoreRaycaster", &Dialog::ignoreRaycaster)
        .template Member<bool>("dontDestroyOnLoad", &Dialog::dontDestroyOnLoad)
        .template Member<bool>("destroyOnClose", &Dialog::destroyOnClose)
        .template Member<bool>("closeByBack", &Dialog::closeByBack)
        .template Member<bool>("closeByClickBlank", &Dialog::closeByClickBlank)
        .template Member<bool>("playOpenSound", &Dialog::playOpenSound)
        .template Member<bool>("playCloseSound", &Dialog::playCloseSound)
        .template Member<bool>("playOpenAnimation", &Dialog::playOpenAnimation)
        .template Member<bool>("playCloseAnimation", &Dialog::playCloseAnimation)
        .template Member<float>("openAnimationTime", &Dialog::openAnimationTime)
        .template Member<float>("closeAnimationTime", &Dialog::closeAnimationTime);
    return b;
}

/// Registers the framework's presentation components with the templates: the sample dialog and
/// its opener, the message box, the close button, the screen-fitting components and the blinds
/// transition. Safe to call again.
void RegisterPresentationTypes();

/// Sets the framework's presentation up in an application: the template types above (and bare
/// registrations of the UI components the framework's templates name, where the UI has not
/// registered them itself) and the sample scene "DialogSample", whose button opens the sample
/// dialog. Call once the UI is installed, before the first scene loads.
void InstallPresentation(engine::App& app);

/// Builds the sample scene: a canvas with the button "OpenSampleDialog".
void BuildDialogSampleScene(engine::Scene& scene);

}  // namespace BaseFramework
