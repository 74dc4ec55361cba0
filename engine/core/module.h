#pragma once
// The core module: the random generator's reset.
namespace engine {
void InstallCore();
}  // namespace engine
