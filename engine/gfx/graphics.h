#pragma once
// Immediate operations of the renderer that are not tied to a camera: blits through a material
// pass, and the screen target every camera without a target texture draws into.
#include <memory>

#include "engine/gfx/material.h"
#include "engine/gfx/render_texture.h"

namespace engine {

class Graphics {
  public:
    // Draws `source` over the whole of `destination` (nullptr: the screen target). With a
    // material, its "_MainTex" is set to `source` and pass `pass` is used (-1: every pass in
    // order); without one, a plain copy. Reading and writing the same texture goes through a
    // temporary copy.
    static void Blit(const std::shared_ptr<Texture>& source,
                     const std::shared_ptr<RenderTexture>& destination,
                     Material* material = nullptr, int pass = -1);

    // Copies `source` into the pixel rectangle `pixelRect` of `destination` (the rest stays).
    static void BlitInto(const std::shared_ptr<Texture>& source,
                         const std::shared_ptr<RenderTexture>& destination, const Rect& pixelRect);

    // The frame the cameras draw into when they have no target texture; presented (window) or
    // read back (screenshots). Created at the screen size on first use.
    static std::shared_ptr<RenderTexture> ScreenTarget();
    // The screen size in pixels (default 720 x 1280, portrait).
    static int ScreenWidth();
    static int ScreenHeight();
    // Changes the screen size (the screen target is recreated on next use).
    static void SetScreenSize(int width, int height);
    // Reads the screen target (rows bottom first).
    static Image ReadScreen();
};

}  // namespace engine
