#pragma once
// Builds the frame's UI draw list: every enabled root canvas in draw order, its graphics in
// hierarchy order (depth first, siblings in order). Graphics whose drawn alpha is 0 are left out.
#include "engine/ui/draw_list.h"

namespace engine {

// Lays the canvases out and fills `out` (cleared first).
void BuildUiDrawList(UiDrawList& out);

}  // namespace engine
