#pragma once
// A process-wide count of changes to what canvases draw and hit-test from, announced by the
// setters: a graphic's colour, renderer alpha, material or geometry, a rectangle's layout or
// pose. While it stands still (and the hierarchy, group values and canvas poses do too) a canvas
// reuses its draw list and hit bounds without asking any graphic.
#include <cstdint>

namespace engine {

// The current count.
std::uint64_t UiChangeVersion();
// Announces a change (setters call it).
void MarkUiChanged();

}  // namespace engine
