#pragma once
// The scene module: the base component types and the routine runner.
namespace engine {
void InstallScene();
}  // namespace engine
