#pragma once
// KorvelAnimHelper: the scene director of the experience. It knows the five scene roots (intro
// and four places), switches their renderers, audio, lights and particles, starts the intro
// movie, drives the map buttons, pop-ups and lights through their own components, reports each
// scene to analytics and shows the end page after the fourth end-of-scene hook. Most operations
// are hooks the experience's animation clips call by name.
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "platform/video/media_player.h"

namespace korvel {

class TrackerHelper;
class AnimAudioHelper;

class KorvelAnimHelper : public engine::Behaviour {
    KORVEL_TYPE(KorvelAnimHelper, engine::Behaviour);

  public:
    enum class scene { intro = 0, ggb = 1, camp = 2, sunflower = 3, lake = 4 };
    // The names scenes are reported under, by scene.
    static constexpr const char* kSceneNames[5] = {"Intro", "Golden Gate Bridge",
                                                   "Rocky Mountain National Park",
                                                   "Vandrel Sunflower Farm", "Chesapeake Bay"};
    static constexpr int kScenesToEndPage = 4;
    static constexpr const char* kEndPage = "EndPage";

    KorvelAnimHelper() = default;

    // The first director created (null without one); the static operations act on it.
    static KorvelAnimHelper* instance() { return instance_.get(); }
    // The label handler that last found its label (set by the handler).
    static TrackerHelper* currentTracker();
    static void SetCurrentTracker(TrackerHelper* tracker);
    // The scene last switched on (intro without a director).
    static scene CurrentScene();

    // Scene switches: 0 off, 1 on with all the switching steps, other values renderers only.
    void EnableIntro(int value);
    void EnableGGB(int value);
    void EnableCamp(int value);
    void EnableSunflower(int value);
    void EnableLake(int value);

    // Hooks of the clips.
    void StartIntroMovie();
    void SetSeenIntro();
    void SwapIntroAudio(int audio);
    void SwapGGBAudio(int audio);
    void SwapCampAudio(int audio);
    void SwapSunflowerAudio(int audio);
    void SwapLakeAudio(int audio);
    void ActivateGGBParticle(int active);
    void ActivateCampParticle(int active);
    void ActivateSunflowerParticle(int active);
    void PlayFlipUp();
    void PlayFlipDown();
    void ActivateFlash();
    void EnableMapButtons();
    void ActivateMapButtons(int active);
    void ShowPopup(int number);
    void HidePopup();
    void HidePopupOnce();
    void AnimateLight(int setting);
    void EndPageHelper();
    void NextAnim() {}

    // Stops the five scene sounds, the flip sounds and the current ambient sound.
    static void StopAllAudio();

    // Scene settings: the five scene roots.
    engine::Ref<engine::SceneObject> intro, ggb, camp, sunflower, lake;

    scene currentScene = scene::intro;
    int experiencesFinished = 0;
    bool seenIntro = false;

    const std::vector<engine::Ref<engine::Renderer>>& meshes(scene s) const {
        return meshes_[int(s)];
    }
    engine::AudioSource* audio(scene s) const { return audio_[int(s)].get(); }
    platform::video::MediaPlayer* introMedia() const { return introMedia_.get(); }

  protected:
    void Awake() override;

  private:
    void SwitchPlace(scene s, int value);
    void SetRenderers(scene s, bool on);
    AnimAudioHelper* AudioHelper(scene s) const;
    friend struct KorvelAnimHelperStatics;
    static engine::Ref<KorvelAnimHelper> instance_;
    static engine::Ref<TrackerHelper> currentTracker_;
    std::vector<engine::Ref<engine::Renderer>> meshes_[5];
    engine::Ref<engine::AudioSource> audio_[5];
    engine::Ref<platform::video::MediaPlayer> introMedia_;
    bool warnedNoRipples_ = false;
};

}  // namespace korvel
