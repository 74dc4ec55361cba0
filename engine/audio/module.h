#pragma once
// The audio module: the audio source component, its clip loader and the audio clock.
namespace engine {
void InstallAudio();
}  // namespace engine
