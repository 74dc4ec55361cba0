#pragma once
// TargetPrepassCamera: on the prepass camera, which renders into a small square texture. After
// each of its renders the image is copied into PrepassRender (as rendered) and PrepassBlurred
// (blurred by `blurIterations` two-pass iterations of "Vemora/GaussianBlur"); the label material
// binders read both. The textures are static: one prepass camera per scene.
// The copies and the blur of a render (its copy into the camera's own target included) wait until
// the textures are first read, the camera's image kept meanwhile: a frame that draws no label
// effect (no label tracked) skips them, and the same pixels arrive whenever they are read.
#include <memory>

#include "engine/gfx/material.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/render_texture.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class TargetPrepassCamera : public engine::Behaviour, public engine::RenderImageReceiver {
    KORVEL_TYPE(TargetPrepassCamera, engine::Behaviour);

  public:
    TargetPrepassCamera() = default;

    // Scene settings.
    int size = 256;          // width and height in pixels of every prepass texture
    int blurIterations = 4;  // blur iterations per render

    // The copy of the last prepass render; null before the first enable. Renders on the first
    // read after a prepass render: call it with the graphics device current, outside a draw.
    static const std::shared_ptr<engine::RenderTexture>& PrepassRender();
    // The blurred copy of the last prepass render; null before the first enable. As above.
    static const std::shared_ptr<engine::RenderTexture>& PrepassBlurred();

    // Post-render hook of the prepass camera: copies and blurs its image.
    void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                       const std::shared_ptr<engine::RenderTexture>& destination) override;

  protected:
    void OnEnable() override;

  private:
    friend struct TargetPrepassCameraStatics;
    // A prepass render not yet copied and blurred: its image (a temporary kept out of the pool),
    // the camera's target it goes to and the settings it was made with.
    struct Pending {
        std::shared_ptr<engine::RenderTexture> image;
        std::shared_ptr<engine::RenderTexture> destination;
        int size = 0;
        int blurIterations = 0;
    };
    static void CopyAndBlur(const std::shared_ptr<engine::RenderTexture>& image, int size,
                            int iterations);
    static void ResolvePending();
    static void DropPending();
    static Pending pending_;
    static std::shared_ptr<engine::RenderTexture> prepassRender_;
    static std::shared_ptr<engine::RenderTexture> prepassBlurred_;
    static std::shared_ptr<engine::Material> blurMaterial;
};

}  // namespace korvel
