#pragma once

namespace korvel {

// Installs the rendering effects: the label prepass and its material binders, the blurred label
// copies, the label band mesh and its helpers, the ripple pool and camera, and the small visual
// helpers (and the modules they build on).
void InstallRender();

}  // namespace korvel
