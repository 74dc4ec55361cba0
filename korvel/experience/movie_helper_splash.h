#pragma once
// MovieHelperSplash: the playlist player. Plays the files `videos` of `videoDirectory` (in the
// app media folder) one after another on one mesh, each start half a second after Play, can swap
// the mesh's default texture per video, and hands over from the sibling player "VideoPlayer":
// once that player passes `fadeAtTime`, the list cycles with one second between videos (two
// before it wraps to the first) until the first video has played to its end. A file that cannot
// be opened while cycling is skipped (logged by the player with its name); the list goes on.
#include <string>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/scene/asset.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "korvel/tween/i_player.h"
#include "platform/video/media_player.h"
#include "platform/video/mesh_video_surface.h"

namespace korvel {

class MovieHelperSplash : public IPlayer {
    KORVEL_TYPE(MovieHelperSplash, IPlayer);

  public:
    enum class Intent { stopped = 0, playing = 1, paused = 2 };
    static constexpr float kInterstitialDelay = 1.0f;
    static constexpr float kStartDelay = 0.5f;
    static constexpr const char* kWatchedPlayer = "VideoPlayer";

    MovieHelperSplash() = default;

    // IPlayer: `delay` is not used, the start always comes 0.5 s later; false when the player is
    // inactive, the list is empty or the file cannot be opened.
    bool Play(float delay) override;
    void Pause() override;
    void Stop() override;
    float Volume() const override { return _volume; }
    void SetVolume(float volume) override;
    float MasterVolume() const { return _masterVolume; }
    void SetMasterVolume(float volume);

    // Opens `path` (relative to the app media folder), starting at once when `bAutoPlay`.
    bool OpenVideo(const std::string& path, bool bAutoPlay);
    bool IsPlaying();
    bool IsPaused();
    bool Loop();
    void SetLoop(bool loop);
    float PlaybackRate();
    void SetPlaybackRate(float rate);
    void SetAutoPlay(bool autoplay);
    // Rate doubles when above 0 (else 2) / doubles when below 0 (else -2).
    void Forward();
    void Rewind();
    float GetVideoDuration();
    float GetVideoTime();
    void SetVideoTime(float time);

    // The path of list entry `index`.
    std::string PathOf(int index) const;

    // Scene settings.
    engine::Ref<platform::video::MeshVideoSurface> applyTo;
    std::string videoDirectory;
    std::vector<std::string> videos;
    bool hasFadeOut = false;
    float fadeAtTime = 0;
    bool useTextureSwapping = false;
    std::vector<engine::Asset<engine::Texture2D>> defaultTextures;

    int currentVideoIndex = 0;
    bool isFading = false;
    Intent intent = Intent::stopped;

    platform::video::MediaPlayer* mediaPlayer() const { return mediaPlayer_.get(); }
    platform::video::MediaPlayer* videoPlayer() const { return videoPlayer_.get(); }

  protected:
    void Awake() override;
    void Update() override;

  private:
    void ApplyVolume();
    void BeginNextVideo(bool skip, float addedDelay);
    void OnPlayerEvent(platform::video::MediaEvent event);
    void ShowDefaultTexture(int index);
    engine::Routine DelayedStart(float delay);
    engine::Ref<platform::video::MediaPlayer> mediaPlayer_, videoPlayer_;
    float _masterVolume = 1.0f;
    float _volume = 1.0f;
};

}  // namespace korvel
