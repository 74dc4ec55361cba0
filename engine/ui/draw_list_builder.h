#pragma once
// Builds the frame's UI draw list: every enabled root canvas in draw order, its graphics in
// hierarchy order (depth first, siblings in order). Graphics whose drawn alpha is 0 are left out.
// Each canvas keeps its list between frames and asks a graphic for new items only when
// something it draws from changed, so an unchanged frame costs a check per graphic.
#include "engine/ui/draw_list.h"

namespace engine {

// Lays the canvases out and brings the UI's own list up to date; the renderer reads it from
// here (valid until the next call or the next World). Nothing is copied.
const UiDrawList& UpdateUiDrawList();
// Lays the canvases out and fills `out` (cleared first) with a copy of UpdateUiDrawList().
void BuildUiDrawList(UiDrawList& out);

}  // namespace engine
