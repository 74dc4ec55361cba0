#pragma once
// The input module: the per-frame input poll and its reset.
namespace engine {
void InstallInput();
}  // namespace engine
