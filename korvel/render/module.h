#pragma once

namespace korvel {

// Installs the ripple pool and the ripple camera (and the engine modules they build on).
void InstallRender();

}  // namespace korvel
