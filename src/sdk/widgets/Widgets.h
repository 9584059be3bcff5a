#pragma once

// The few widgets the stand-ins draw their own windows with (an ad, an authorisation card):
// objects placed by their centre relative to the parent's centre, in design units.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace sdk::widgets {

/// A child object with a rectangle (or a root object when `parent` is null).
engine::GameObject* Node(engine::GameObject* parent, const std::string& name);
/// Places `o` by its centre (x, y) relative to the parent's centre, w x h.
void Place(engine::GameObject* o, float x, float y, float w, float h);
/// A centred line of text that takes no touches; it shrinks to fit its width.
engine::ui::Text* Label(engine::GameObject* parent, const std::string& name,
                        const std::string& text, int size, float x, float y, float w, float h,
                        engine::Color color = engine::Color::White());
/// A coloured rectangle, showing `art` when given.
engine::ui::Image* Picture(engine::GameObject* parent, const std::string& name, float x, float y,
                           float w, float h, engine::Color color,
                           std::shared_ptr<engine::Texture> art = nullptr);

}  // namespace sdk::widgets
