#pragma once

namespace korvel {

// Installs the experience's components, the label directory and its picture included (and the
// modules they build on).
void InstallExperience();

}  // namespace korvel
