#include "engine/ui/Ui.h"

namespace engine::ui {

void RegisterUiTypes() {}

}  // namespace engine::ui
