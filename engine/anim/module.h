#pragma once
// The animation module: the animation controller component, its asset loader and frame phase.
namespace engine {
void InstallAnim();
}  // namespace engine
