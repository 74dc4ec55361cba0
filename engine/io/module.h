#pragma once
// The io module: stored preferences reload whenever a World is created.
namespace engine {
void InstallIo();
}  // namespace engine
