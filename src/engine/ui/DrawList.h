#pragma once

#include "engine/render/DrawList.h"

namespace engine::ui {

using engine::Rect;
using render::CompareFrames;
using render::DrawList;
using render::DrawQuad;
using render::FrameChange;

/// Collects every active canvas of the loaded scenes into `out` (cleared first), back to front.
/// Runs pending layout first so the list matches what the pointer hits.
void BuildDrawList(DrawList& out);

}  // namespace engine::ui
