#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"

namespace engine::ui {

void RegisterGallery(SceneManager& scenes) {
    (void)scenes;
}

}  // namespace engine::ui
