/*
 * Turns the rectangle's optional result into a flag and an out parameter; `world` keeps its old
 * value whenever false is returned.
 */
#include "_Base/input/EventData.h"

#include "engine/ui/RectTransform.h"

namespace BaseFramework {

bool ScreenPointToWorldPointInRectangle(const engine::ui::RectTransform* rect, engine::Vec2 screen,
                                        engine::Vec3& world) {
    if (!rect) return false;
    auto point = rect->ScreenPointToWorldPoint(screen);
    if (!point) return false;
    world = *point;
    return true;
}

}  // namespace BaseFramework
