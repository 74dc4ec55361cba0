/*
 * Captures a camera's rendered image into two shared textures, one plain and one blurred, and puts
 * the work off until one of them is read. OnEnable makes the textures and the blur material;
 * OnRenderImage then either parks the image in pending_ or processes it at once. PrepassRender and
 * PrepassBlurred first call ResolvePending, which does the parked blits and hands the kept image
 * back. The textures, material and parked image are static, so all instances share them.
 */
#include "korvel/render/target_prepass_camera.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/shader.h"

namespace korvel {

namespace {
constexpr const char* kBlurShader = "Vemora/GaussianBlur";
// Passes 1 and 2 of the blur shader are the two halves of one iteration.
constexpr int kFirstHalfPass = 1;
constexpr int kSecondHalfPass = 2;
}  // namespace

std::shared_ptr<engine::RenderTexture> TargetPrepassCamera::prepassRender_;
std::shared_ptr<engine::RenderTexture> TargetPrepassCamera::prepassBlurred_;
std::shared_ptr<engine::Material> TargetPrepassCamera::blurMaterial;
TargetPrepassCamera::Pending TargetPrepassCamera::pending_;

struct TargetPrepassCameraStatics {
    static void Reset() {
        TargetPrepassCamera::prepassRender_.reset();
        TargetPrepassCamera::prepassBlurred_.reset();
        TargetPrepassCamera::blurMaterial.reset();
        TargetPrepassCamera::pending_ = {};
    }
};
KORVEL_STATIC_RESET(TargetPrepassCameraState) {
    TargetPrepassCameraStatics::Reset();
}

KORVEL_REGISTER(TargetPrepassCamera) {
    KORVEL_FIELD(size);
    KORVEL_FIELD(blurIterations);
}

void TargetPrepassCamera::OnEnable() {
    // Checked before anything is touched, so a refused size leaves the camera's target and any
    // earlier textures as they were.
    if (size <= 0) {
        engine::Log::Error("TargetPrepassCamera: size must be above 0, not " +
                           std::to_string(size));
        return;
    }
    auto internal = std::make_shared<engine::RenderTexture>(size, size, 0, "PrepassRenderInternal");
    if (auto* camera = GetComponent<engine::Camera>())
        camera->SetTargetTexture(internal);
    else
        engine::Log::Warning("TargetPrepassCamera: no camera on '" + sceneObject().name() + "'");
    DropPending();  // the new textures start empty, as a first enable's do
    prepassRender_ = std::make_shared<engine::RenderTexture>(size, size, 0, "PrepassRender");
    prepassBlurred_ = std::make_shared<engine::RenderTexture>(size, size, 0, "PrepassBlurred");
    if (auto shader = engine::Shader::Find(kBlurShader)) {
        // A count above 2 means that pass indices 1 and 2 both exist.
        if (shader->passCount() > kSecondHalfPass)
            blurMaterial = std::make_shared<engine::Material>(shader);
        else
            engine::Log::Error(std::string("TargetPrepassCamera: shader ") + kBlurShader +
                               " has fewer than 3 passes; the prepass is not blurred");
    }
}

const std::shared_ptr<engine::RenderTexture>& TargetPrepassCamera::PrepassRender() {
    ResolvePending();
    return prepassRender_;
}

const std::shared_ptr<engine::RenderTexture>& TargetPrepassCamera::PrepassBlurred() {
    ResolvePending();
    return prepassBlurred_;
}

void TargetPrepassCamera::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                        const std::shared_ptr<engine::RenderTexture>& destination) {
    DropPending();  // an earlier render nobody read: this one replaces it everywhere
    // Deferred only into the camera's own target, which nothing else draws into, and with the
    // image kept out of the pool; otherwise (a later hook's temporary, the screen) at once.
    const auto* camera = GetComponent<engine::Camera>();
    // KeepTemporary stands last because && stops at the first false: the image is kept out of the
    // pool only when every other condition for parking it holds.
    if (prepassRender_ && prepassBlurred_ && destination && camera &&
        camera->targetTexture() == destination && engine::RenderTexture::KeepTemporary(source)) {
        // The settings travel with the image because ResolvePending is static and has no component
        // to read them from.
        pending_ = {source, destination, size, blurIterations};
        return;
    }
    engine::Graphics::Blit(source, destination);
    CopyAndBlur(source, size, blurIterations);
}

void TargetPrepassCamera::ResolvePending() {
    if (!pending_.image) return;
    // Moved out before the blits, so pending_ is already empty while they run and the same image
    // cannot be resolved twice.
    Pending pending = std::move(pending_);
    pending_ = {};
    engine::Graphics::Blit(pending.image, pending.destination);
    CopyAndBlur(pending.image, pending.size, pending.blurIterations);
    engine::RenderTexture::ReturnKept(std::move(pending.image));
}

void TargetPrepassCamera::DropPending() {
    // An unread image still has to be given back, since KeepTemporary held it out of the pool.
    if (pending_.image) engine::RenderTexture::ReturnKept(std::move(pending_.image));
    pending_ = {};
}

void TargetPrepassCamera::CopyAndBlur(const std::shared_ptr<engine::RenderTexture>& image, int size,
                                      int iterations) {
    if (!prepassRender_ || !prepassBlurred_) return;
    engine::Graphics::Blit(image, prepassRender_);
    engine::Graphics::Blit(image, prepassBlurred_);
    // Both textures already hold the sharp image here, so without a material or iterations the
    // blurred one is a plain copy.
    if (!blurMaterial || iterations <= 0) return;
    auto temporary = engine::RenderTexture::GetTemporary(size, size);
    // Each iteration goes to the temporary and back, so no blit reads the texture it writes and
    // the result ends in prepassBlurred_ for any count; 4 iterations make 8 blits.
    for (int i = 0; i < iterations; ++i) {
        engine::Graphics::Blit(prepassBlurred_, temporary, blurMaterial.get(), kFirstHalfPass);
        engine::Graphics::Blit(temporary, prepassBlurred_, blurMaterial.get(), kSecondHalfPass);
    }
    engine::RenderTexture::ReleaseTemporary(temporary);
}

}  // namespace korvel
