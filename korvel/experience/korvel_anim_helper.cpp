/*
 * Switches the experience between an intro and four places, mostly through hooks called by name.
 * An Enable hook given 1 shows its scene and calls the others with 0, so the recursion ends one
 * level down, and only the scene coming on changes lights, starts sound and is reported. Awake
 * fills lists of renderers and audio sources, indexed by the scene enum, which the hooks read
 * afterwards, so it has to run first. The static calls go through the first director to wake,
 * while the hooks act on the object they are called on.
 */
#include "korvel/experience/korvel_anim_helper.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/app/scan_overlay.h"
#include "korvel/experience/ambient_noise_helper.h"
#include "korvel/experience/anim_audio_helper.h"
#include "korvel/experience/flip_helper.h"
#include "korvel/experience/korvel_object_handler.h"
#include "korvel/experience/light_helper.h"
#include "korvel/experience/map_helper.h"
#include "korvel/experience/popup_helper.h"
#include "korvel/experience/tracker_helper.h"
#include "korvel/render/ripple_generator.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/tween/camera_flash.h"

namespace korvel {

engine::Ref<KorvelAnimHelper> KorvelAnimHelper::instance_;
engine::Ref<TrackerHelper> KorvelAnimHelper::currentTracker_;

struct KorvelAnimHelperStatics {
    static void Reset() {
        // Statics outlive a director. Awake claims the slot only while it is empty, so without
        // this a new director could find it still taken.
        KorvelAnimHelper::instance_.reset();
        KorvelAnimHelper::currentTracker_.reset();
    }
};
KORVEL_STATIC_RESET(KorvelAnimHelperState) {
    KorvelAnimHelperStatics::Reset();
}

KORVEL_REGISTER(KorvelAnimHelper) {
    KORVEL_FIELD(intro);
    KORVEL_FIELD(ggb);
    KORVEL_FIELD(camp);
    KORVEL_FIELD(sunflower);
    KORVEL_FIELD(lake);
    KORVEL_FIELD(currentScene);
    KORVEL_FIELD(experiencesFinished);
    KORVEL_FIELD(seenIntro);
    KORVEL_OP(EnableIntro);
    KORVEL_OP(EnableGGB);
    KORVEL_OP(EnableCamp);
    KORVEL_OP(EnableSunflower);
    KORVEL_OP(EnableLake);
    KORVEL_OP(StartIntroMovie);
    KORVEL_OP(SetSeenIntro);
    KORVEL_OP(SwapIntroAudio);
    KORVEL_OP(SwapGGBAudio);
    KORVEL_OP(SwapCampAudio);
    KORVEL_OP(SwapSunflowerAudio);
    KORVEL_OP(SwapLakeAudio);
    KORVEL_OP(ActivateGGBParticle);
    KORVEL_OP(ActivateCampParticle);
    KORVEL_OP(ActivateSunflowerParticle);
    KORVEL_OP(PlayFlipUp);
    KORVEL_OP(PlayFlipDown);
    KORVEL_OP(ActivateFlash);
    KORVEL_OP(EnableMapButtons);
    KORVEL_OP(ActivateMapButtons);
    KORVEL_OP(ShowPopup);
    KORVEL_OP(HidePopup);
    KORVEL_OP(HidePopupOnce);
    KORVEL_OP(AnimateLight);
    KORVEL_OP(EndPageHelper);
    KORVEL_OP(NextAnim);
}

namespace {
// The renderers of `root` and of its active descendants (a renderer below an inactive object is
// left out for good).
void CollectRenderers(engine::SceneObject& object,
                      std::vector<engine::Ref<engine::Renderer>>& out) {
    // The object's own active state is not tested here, only that of its children, so an inactive
    // scene root still yields its renderers.
    for (engine::Renderer* r : object.GetComponents<engine::Renderer>()) out.emplace_back(r);
    for (engine::Transform* child : object.transform().children())
        if (child->sceneObject().activeSelf()) CollectRenderers(child->sceneObject(), out);
}
}  // namespace

TrackerHelper* KorvelAnimHelper::currentTracker() {
    return currentTracker_.get();
}
void KorvelAnimHelper::SetCurrentTracker(TrackerHelper* tracker) {
    currentTracker_ = tracker;
}

KorvelAnimHelper::scene KorvelAnimHelper::CurrentScene() {
    KorvelAnimHelper* self = instance_.get();
    return self ? self->currentScene : scene::intro;
}

// The caches must be filled before the Enable calls at the end, which reach the renderers through
// meshes_. A second director does not take over instance_, but still caches and hides its own
// scenes.
void KorvelAnimHelper::Awake() {
    if (!instance_) {
        instance_ = this;
        engine::Log::Info(sceneObject().name());
    }
    // The order must follow the scene enum, because the index becomes int(scene) elsewhere:
    // roots[3] is the sunflower root and scene::sunflower is 3.
    engine::SceneObject* roots[5] = {intro.get(), ggb.get(), camp.get(), sunflower.get(),
                                     lake.get()};
    for (int s = 0; s < 5; ++s) {
        // A root that is not set leaves an empty list, so switching that scene touches no
        // renderer.
        meshes_[s].clear();
        if (roots[s]) CollectRenderers(*roots[s], meshes_[s]);
    }
    for (int s = 0; s < 5; ++s)
        audio_[s] = roots[s] ? roots[s]->GetComponent<engine::AudioSource>() : nullptr;
    // The movie is looked up under the registered director's intro root, not this object's, so a
    // second director uses the first one's player.
    KorvelAnimHelper* director = instance_.get();
    engine::SceneObject* introRoot = director ? director->intro.get() : nullptr;
    introMedia_ =
        introRoot ? introRoot->GetComponentInChildren<platform::video::MediaPlayer>(true) : nullptr;
    // Hides all five scenes. Zero skips the switching steps, so nothing is reported, no scene
    // sound starts and currentScene keeps its value.
    EnableGGB(0);
    EnableCamp(0);
    EnableSunflower(0);
    EnableLake(0);
    EnableIntro(0);
}

void KorvelAnimHelper::SetRenderers(scene s, bool on) {
    for (auto& r : meshes_[int(s)])
        if (engine::Renderer* renderer = r.get()) renderer->SetEnabled(on);
}

// Gives null both when the scene has no audio source and when the source's object has no
// AnimAudioHelper, so the swap and particle hooks need a single test.
AnimAudioHelper* KorvelAnimHelper::AudioHelper(scene s) const {
    engine::AudioSource* source = audio_[int(s)].get();
    return source ? source->GetComponent<AnimAudioHelper>() : nullptr;
}

// Any nonzero value shows the renderers, but only 1 runs the full switch. EnableCamp(2), for
// example, shows the camp and resets the map cards, while the lights, the other scenes and
// currentScene stay as they were.
void KorvelAnimHelper::SwitchPlace(scene s, int value) {
    SetRenderers(s, value != 0);
    MapHelper::DisableButtons();
    if (value == 1) {
        if (s == scene::camp)
            LightHelper::ActivateCampLights();
        else if (s == scene::lake)
            LightHelper::ActivateLakeLights();
        else
            LightHelper::ActivateMainLights();
        if (s == scene::ggb)
            ActivateGGBParticle(2);
        else if (s == scene::camp)
            ActivateCampParticle(2);
        else if (s == scene::sunflower)
            ActivateSunflowerParticle(2);
        // These calls come back into this method with 0 and skip this block, so they cannot loop.
        // The tests keep a scene from hiding the renderers it has just shown: going to the camp
        // turns off the intro, ggb, sunflower and lake.
        EnableIntro(0);
        if (s != scene::ggb) EnableGGB(0);
        if (s != scene::camp) EnableCamp(0);
        if (s != scene::sunflower) EnableSunflower(0);
        if (s != scene::lake) EnableLake(0);
        PlayFlipDown();
        // With 0 this leaves the back button alone, so the next call has to bring it up.
        ActivateMapButtons(0);
        MapHelper::ShowBackButton();
        switch (s) {
            case scene::ggb:
                AmbientNoiseHelper::StartGGB();
                break;
            case scene::camp:
                AmbientNoiseHelper::StartCamp();
                break;
            case scene::sunflower:
                AmbientNoiseHelper::StartSunflower();
                break;
            // The lake can be the default because only the four place switches call this method;
            // scene::intro would start the lake's sound here.
            default:
                AmbientNoiseHelper::StartLake();
                break;
        }
        AnalyticsHelper::CallAnimationEvent(kSceneNames[int(s)]);
        // Turning a scene off does not change this, so it still names the last scene switched on
        // when all are hidden. MapHelper chooses its pop-up by it.
        currentScene = s;
    }
    // Kept outside the block above because the ripples must also stop: the EnableLake(0) made by
    // another scene's switch ends up here.
    if (s == scene::lake) {
        if (RippleGenerator* ripples = RippleGenerator::_RippleGenerator()) {
            ripples->EnableRipples(value != 0);
        } else if (value != 0 && !warnedNoRipples_) {
            warnedNoRipples_ = true;
            engine::Log::Warning(
                "KorvelAnimHelper: no RippleGenerator in the scene; the lake has no ripples");
        }
    }
}

void KorvelAnimHelper::EnableGGB(int value) {
    SwitchPlace(scene::ggb, value);
}
void KorvelAnimHelper::EnableCamp(int value) {
    SwitchPlace(scene::camp, value);
}
void KorvelAnimHelper::EnableSunflower(int value) {
    SwitchPlace(scene::sunflower, value);
}
void KorvelAnimHelper::EnableLake(int value) {
    SwitchPlace(scene::lake, value);
}

// The intro's counterpart of SwitchPlace. It shows no back button and starts no flip or ambient
// sound; the map cards are reset only through the four places it turns off.
void KorvelAnimHelper::EnableIntro(int value) {
    SetRenderers(scene::intro, value != 0);
    if (value != 1) return;
    LightHelper::ActivateMainLights();
    // Leaves the movie stopped. StartIntroMovie can start it again as long as seenIntro is false.
    if (auto* movie = introMedia_.get()) {
        if (auto* control = movie->Control()) control->Stop();
        movie->Stop();
    }
    EnableGGB(0);
    EnableCamp(0);
    EnableSunflower(0);
    EnableLake(0);
    if (auto* a = audio_[int(scene::intro)].get()) a->Play();
    AnalyticsHelper::CallAnimationEvent(kSceneNames[int(scene::intro)]);
    currentScene = scene::intro;
}

void KorvelAnimHelper::StartIntroMovie() {
    platform::video::MediaPlayer* movie = introMedia_.get();
    if (!movie) return;
    // Rewinding first makes the movie begin at its start even if an earlier run was stopped
    // midway. Once the intro has been seen, the same hook stops the movie instead.
    if (!seenIntro) {
        movie->Rewind();
        movie->Play();
        engine::Log::Info("Intro movie playing: " + movie->MediaPath());
    } else {
        movie->Stop();
    }
}

// Sets both the flag tested by the hooks here and the controllers' own parameter, so that code and
// clips agree. Nothing here sets either back to false.
void KorvelAnimHelper::SetSeenIntro() {
    seenIntro = true;
    KorvelObjectHandler::SetAnimBool("SeenIntro", true);
}

// Unlike the place hooks, this does nothing until the intro has been seen, and it calls SwapAudio
// instead of SwapAndPlay. The intro's source is played by EnableIntro.
void KorvelAnimHelper::SwapIntroAudio(int audio) {
    if (!seenIntro) return;
    if (AnimAudioHelper* h = AudioHelper(scene::intro)) h->SwapAudio(audio);
}

void KorvelAnimHelper::SwapGGBAudio(int audio) {
    if (AnimAudioHelper* h = AudioHelper(scene::ggb)) h->SwapAndPlay(audio);
}
void KorvelAnimHelper::SwapCampAudio(int audio) {
    if (AnimAudioHelper* h = AudioHelper(scene::camp)) h->SwapAndPlay(audio);
}
void KorvelAnimHelper::SwapSunflowerAudio(int audio) {
    if (AnimAudioHelper* h = AudioHelper(scene::sunflower)) h->SwapAndPlay(audio);
}
void KorvelAnimHelper::SwapLakeAudio(int audio) {
    if (AnimAudioHelper* h = AudioHelper(scene::lake)) h->SwapAndPlay(audio);
}

// The value goes to the audio helper unchanged; SwitchPlace passes 2 when the place comes on. The
// lake has no hook of this kind.
void KorvelAnimHelper::ActivateGGBParticle(int active) {
    if (AnimAudioHelper* h = AudioHelper(scene::ggb)) h->ActivateParticleSystem(active);
}
void KorvelAnimHelper::ActivateCampParticle(int active) {
    if (AnimAudioHelper* h = AudioHelper(scene::camp)) h->ActivateParticleSystem(active);
}
void KorvelAnimHelper::ActivateSunflowerParticle(int active) {
    if (AnimAudioHelper* h = AudioHelper(scene::sunflower)) h->ActivateParticleSystem(active);
}

void KorvelAnimHelper::PlayFlipUp() {
    // Must come before FlipUp, since StopAllAudio also stops the flip sounds and would cut off the
    // one about to start.
    StopAllAudio();
    if (FlipHelper* f = FlipHelper::instatnce()) f->FlipUp();
}

void KorvelAnimHelper::PlayFlipDown() {
    if (FlipHelper* f = FlipHelper::instatnce()) f->FlipDown();
}

void KorvelAnimHelper::ActivateFlash() {
    CameraFlash::Flash();
}

// The cards get "Expand" first, and the nonzero branch of ActivateMapButtons keeps it: only its
// zero branch calls DisableButtons, which would clear that trigger.
void KorvelAnimHelper::EnableMapButtons() {
    MapHelper::EnableButtons();
    ActivateMapButtons(1);
}

void KorvelAnimHelper::ActivateMapButtons(int active) {
    // The current label's depth mask is switched off for either value, not only when the map
    // opens.
    if (TrackerHelper* tracker = currentTracker())
        if (engine::SceneObject* mask = tracker->depthMask.get()) mask->SetActive(false);
    if (active != 0) {
        MapHelper::SetInteractable(true);
        MapHelper::HideBackButton();
        ScanOverlay::ActivateHelperText(true);
    } else {
        MapHelper::SetInteractable(false);
        ScanOverlay::ActivateHelperText(false);
        MapHelper::DisableButtons();
    }
}

void KorvelAnimHelper::ShowPopup(int number) {
    // Pop-up numbers are one below the scene enum: 2 shows the sunflower pop-up although
    // scene::sunflower is 3. Other numbers are dropped before anything changes.
    if (number < 0 || number > 3) return;
    PopupHelper* popups = PopupHelper::instance();
    if (!popups) return;
    if (!popups->isVisible) {
        switch (number) {
            case 0:
                PopupHelper::SetGGBPopup();
                break;
            case 1:
                PopupHelper::SetCampPopup();
                break;
            case 2:
                PopupHelper::SetSunflowerPopup();
                break;
            default:
                PopupHelper::SetLakePopup();
                break;
        }
    }
    // A countdown already running keeps its time, so repeated calls do not extend it. A pop-up
    // that is visible without a countdown gets one starting from 0.
    if (!popups->timerCountDown) {
        popups->timer = 0;
        popups->timerCountDown = true;
    }
}

void KorvelAnimHelper::HidePopup() {
    PopupHelper::HidePopup();
}
void KorvelAnimHelper::HidePopupOnce() {
    PopupHelper::HidePopup();
}

void KorvelAnimHelper::AnimateLight(int setting) {
    static const char* kTriggers[4] = {"MtC", "CtM", "MtL", "LtM"};
    // Settings count from 1 and the table from 0, so 3 sends kTriggers[2], "MtL"; 0 and 5 are
    // ignored.
    if (setting >= 1 && setting <= 4) LightHelper::ChangeLight(kTriggers[setting - 1]);
}

void KorvelAnimHelper::EndPageHelper() {
    ++experiencesFinished;
    // Testing for equality opens the page once: the fourth call shows it, and a fifth raises the
    // count to 5 and does nothing more. The hook takes no scene, so finishing the same place twice
    // counts as two.
    if (experiencesFinished == kScenesToEndPage) PageManager::ShowModalPopup(kEndPage);
}

// Works without a director too: the scene sources are then skipped, but the flip and ambient
// sounds still stop, which KorvelObjectHandler relies on when it detaches the experience.
void KorvelAnimHelper::StopAllAudio() {
    if (KorvelAnimHelper* self = instance_.get())
        for (auto& a : self->audio_)
            if (engine::AudioSource* source = a.get()) source->Stop();
    if (FlipHelper* f = FlipHelper::instatnce()) {
        f->StopFlipUp();
        f->StopFlipDown();
    }
    AmbientNoiseHelper::StopAmbient();
}

}  // namespace korvel
