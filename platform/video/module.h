#pragma once
// The video module: the media player and the mesh video surface components.
namespace platform::video {
void Install();
}  // namespace platform::video
