#pragma once
// The app UI widgets module.
namespace korvel {
void InstallUi();
}  // namespace korvel
