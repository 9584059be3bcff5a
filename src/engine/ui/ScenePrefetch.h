#pragma once

#include <string>
#include <vector>

#include "engine/resources/Template.h"
#include "engine/text/Font.h"

namespace engine::ui {

/// The glyphs the texts of a scene or template file will show: each Text component's text at
/// its size and weight, its rich-text tags read as the widget reads them, and the digits at the
/// size of every text that shows a number (numbers change as the game goes on). Any thread: it
/// reads only `doc`.
std::vector<text::GlyphRequest> GlyphRequestsOf(const resources::Json& doc);

/// resources::PrefetchScenes with the glyphs of the scenes' texts. Main thread.
void PrefetchScenes(const std::vector<std::string>& names);

}  // namespace engine::ui
