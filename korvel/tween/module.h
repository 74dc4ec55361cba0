#pragma once
// The tween module: Animo, the faders and the camera flash.
namespace korvel {
void InstallTween();
}  // namespace korvel
