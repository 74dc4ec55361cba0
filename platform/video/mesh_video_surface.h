#pragma once
// Shows a media player's current frame on the renderer of its own object, as a texture property
// ("_MainTex" by default) of the renderer's material, and a default texture while the player has
// no frame (nothing open, not decoded yet, stopped, a file that failed). Runs in LateUpdate, after
// every player's Update of the frame; the default texture can be changed at any time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "platform/video/media_player.h"

namespace engine {
class Renderer;
}

namespace platform::video {

class MeshVideoSurface : public engine::Behaviour {
    KORVEL_TYPE(MeshVideoSurface, engine::Behaviour);

    MeshVideoSurface() = default;

    engine::Ref<MediaPlayer> mediaPlayer;             // null: the player on the same object
    engine::Asset<engine::Texture2D> defaultTexture;  // shown while there is no frame
    std::string textureProperty = "_MainTex";

    // Replaces the default texture (shown at once when no frame is on show).
    void SetDefaultTexture(std::shared_ptr<engine::Texture> texture);
    std::shared_ptr<engine::Texture> DefaultTexture() const;
    // The texture the video frames are copied into (null before the first frame).
    std::shared_ptr<engine::Texture2D> VideoTexture() const { return videoTexture_; }
    // True while the renderer shows a video frame rather than the default texture.
    bool ShowingVideo() const { return showingVideo_; }

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    MediaPlayer* Player();
    void ShowDefault();
    void ShowFrame(const VideoFrame& frame);
    void SetOnMaterial(std::shared_ptr<engine::Texture> texture);

    std::shared_ptr<engine::Texture> override_;  // set at run time; wins over `defaultTexture`
    bool overrideSet_ = false;
    std::shared_ptr<engine::Texture2D> videoTexture_;
    std::vector<engine::Color32> pixels_;
    std::uint64_t shownVersion_ = 0;
    const MediaPlayer* shownPlayer_ = nullptr;
    bool showingVideo_ = false;
};

}  // namespace platform::video
