#pragma once
// The rendering effects module: the prepass and its material binders, the blurred label copies,
// the label band mesh and its helpers, and the small visual helpers.
namespace korvel {
void InstallRender();
}  // namespace korvel
