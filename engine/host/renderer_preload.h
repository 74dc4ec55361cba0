#pragma once
// Loads Mesa's EGL library and its software renderer (llvmpipe, with LLVM) before EGL asks for
// them, binding each library's references among its own dependencies first. Loaded the usual way,
// every one of LLVM's some twenty thousand symbol references searches the hundred-odd libraries
// of the executable before reaching LLVM's own; EGL then finds the libraries already loaded.

namespace engine::host {

// Best effort and once per process: a library that is not where Mesa keeps it is left for EGL
// to load as usual. Call it on the thread that starts EGL, before the display opens.
void PreloadSoftwareRenderer();

}  // namespace engine::host
