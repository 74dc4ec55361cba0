#pragma once
// The AR experience module: the label directory panel and the label picture.
namespace korvel {
void InstallExperience();
}  // namespace korvel
