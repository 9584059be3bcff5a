/*
 * Registers the message line's component under its name and binds its text and backing, the two
 * handles GameMainUI works with.
 */
#include "session/panels/MainUITypes.h"

#include "engine/resources/Template.h"
#include "session/panels/GameMainUI.h"

namespace session {

using namespace engine;

void RegisterMainUITypes() {
    resources::TypeRegistry::Current()
        .Register<GameMainUI>("GameMainUI")
        .ComponentRef<ui::Text>("messageText", "Text", &GameMainUI::messageText)
        .ComponentRef<ui::Image>("messageBg", "Image", &GameMainUI::messageBg);
}

}  // namespace session
