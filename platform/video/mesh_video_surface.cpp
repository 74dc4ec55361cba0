/*
 * Copies the player's current frame into a texture and puts that on the renderer's material, or
 * the default texture when there is no frame. LateUpdate decides between the two every frame; the
 * player and frame version it last showed spare it copying an unchanged picture again.
 */
#include "platform/video/mesh_video_surface.h"

#include <cstring>

#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/scene_object.h"

namespace platform::video {

static_assert(sizeof(engine::Color32) == 4, "frames are copied into Color32 rows byte for byte");

KORVEL_REGISTER(MeshVideoSurface) {
    KORVEL_FIELD(mediaPlayer);
    KORVEL_FIELD(defaultTexture);
    KORVEL_FIELD(textureProperty);
}

void MeshVideoSurface::SetDefaultTexture(std::shared_ptr<engine::Texture> texture) {
    override_ = std::move(texture);
    // A separate flag lets a null override count: it then shows no texture instead of falling back
    // to `defaultTexture`.
    overrideSet_ = true;
    if (!showingVideo_) ShowDefault();
}

std::shared_ptr<engine::Texture> MeshVideoSurface::DefaultTexture() const {
    if (overrideSet_) return override_;
    return defaultTexture.shared();
}

void MeshVideoSurface::Awake() {
    // Must come before ShowDefault, which reads the resolved asset.
    defaultTexture.Resolve();
    ShowDefault();
}

MediaPlayer* MeshVideoSurface::Player() {
    if (MediaPlayer* player = mediaPlayer.get()) return player;
    return GetComponent<MediaPlayer>();
}

void MeshVideoSurface::LateUpdate() {
    MediaPlayer* player = Player();
    const std::shared_ptr<const VideoFrame> frame =
        player ? player->playback().CurrentFrame() : nullptr;
    if (!frame) {
        ShowDefault();  // also covers a renderer added after this surface
        return;
    }
    // The player is compared too, since two players can be at the same version number.
    if (showingVideo_ && player == shownPlayer_ &&
        player->playback().FrameVersion() == shownVersion_) {
        return;
    }
    ShowFrame(*frame);
    shownPlayer_ = player;
    shownVersion_ = player->playback().FrameVersion();
}

void MeshVideoSurface::ShowDefault() {
    showingVideo_ = false;
    shownPlayer_ = nullptr;
    SetOnMaterial(DefaultTexture());
}

void MeshVideoSurface::ShowFrame(const VideoFrame& frame) {
    // The texture is replaced only when the picture size changes; otherwise the material keeps the
    // same object and just its pixels change.
    if (!videoTexture_ || videoTexture_->width() != frame.width ||
        videoTexture_->height() != frame.height) {
        videoTexture_ = std::make_shared<engine::Texture2D>(frame.width, frame.height, false);
        videoTexture_->SetName("video");
    }
    // Frames come top row first; textures keep the bottom row first.
    pixels_.resize(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        // The target index counts pixels while stride() counts bytes; they agree because a Color32
        // is 4 bytes. With a height of 4, row 0 lands in row 3 and row 3 in row 0.
        std::memcpy(&pixels_[static_cast<std::size_t>(frame.height - 1 - y) * frame.width],
                    frame.Pixel(0, y), frame.stride());
    }
    videoTexture_->SetPixels32(pixels_);
    videoTexture_->Apply(false);
    showingVideo_ = true;
    SetOnMaterial(videoTexture_);
}

void MeshVideoSurface::SetOnMaterial(std::shared_ptr<engine::Texture> texture) {
    auto* renderer = GetComponent<engine::Renderer>();
    if (!renderer) return;
    std::shared_ptr<engine::Material> material = renderer->material();
    // ShowDefault runs every frame while there is no picture, so the material is touched only when
    // the texture differs.
    if (material && material->GetTexture(textureProperty) != texture) {
        material->SetTexture(textureProperty, std::move(texture));
    }
}

}  // namespace platform::video
