#pragma once
// The utilities module: the Android bridge forgets its plug-in object whenever a World is created.
namespace korvel {
void InstallUtil();
}  // namespace korvel
