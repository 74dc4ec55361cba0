#pragma once
// The rendering module: cameras, renderers, lights, particles, the rendering asset loaders, the
// render phase with the UI drawn on it, and the animation of material values.
namespace engine {
void InstallRender();
}  // namespace engine
