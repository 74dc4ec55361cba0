#pragma once

namespace korvel {

// Installs the experience's components (and the modules they build on).
void InstallExperience();

}  // namespace korvel
