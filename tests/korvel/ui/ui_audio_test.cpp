// UIAudio: the select and close sounds at their volumes, at once or after their delays, cutting off
// what played; nothing without a sound or a component; the vibration reaching the desktop runtime's
// "vibrator" service.
#include "korvel/ui/ui_audio.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "platform/android/desktop_runtime.h"

namespace korvel {
namespace {

// Each test creates UIAudio components in a world driven by a fixed 1/60-second clock, starts
// sounds through the static UIAudio::Play, and reads the AudioSource on the same object to see the
// result. Play is given no component, so the order in which objects are enabled decides which
// source a test has to look at. Delays run on world time, so the tests step the world to let them
// pass. The vibration test uses no world and reads the calls recorded by the desktop runtime.
class UIAudioTest : public ::testing::Test {
  protected:
    UIAudioTest() : world(std::make_unique<engine::FixedStepClock>(1.0 / 60.0)) {}
    UIAudio* Make(const std::string& name = "UIAudio") {
        engine::SceneObject* o = world.CreateObject(name);
        // The object stays inactive until playOnAwake, the sounds and the volumes are set, so its
        // components are enabled with their final values.
        o->SetActive(false);
        auto* source = o->AddComponent<engine::AudioSource>();
        source->playOnAwake = false;
        auto* audio = o->AddComponent<UIAudio>();
        audio->selectSound = engine::Asset<engine::AudioClip>("select", select);
        audio->selectVolume = 0.6f;
        audio->closeSound = engine::Asset<engine::AudioClip>("close", close);
        audio->closeVolume = 0.3f;
        o->SetActive(true);
        return audio;
    }
    static engine::AudioSource* Source(UIAudio* a) {
        return a->GetComponent<engine::AudioSource>();
    }
    engine::World world;
    std::shared_ptr<engine::AudioClip> select =
        engine::AudioClip::LoadBytes("select", engine::MakeWavBytes(8000, 1, 8000));
    std::shared_ptr<engine::AudioClip> close =
        engine::AudioClip::LoadBytes("close", engine::MakeWavBytes(8000, 1, 8000));
};

TEST_F(UIAudioTest, SoundsWithoutADelayPlayAtOnce) {
    UIAudio* audio = Make();
    for (float delay : {0.0f, -1.0f}) {
        // Stopping first makes each pass prove its own Play; otherwise the sound from the delay 0
        // pass could still be running in the -1 pass.
        Source(audio)->Stop();
        UIAudio::Play(UIAudio::Sound::select, delay);
        EXPECT_TRUE(Source(audio)->isPlaying()) << "delay " << delay;
        EXPECT_EQ(Source(audio)->clip().shared(), select);
        EXPECT_FLOAT_EQ(Source(audio)->volume(), 0.6f);
    }
    // There is no Stop here on purpose: the select sound of the last pass is the one to be cut
    // off.
    UIAudio::Play(UIAudio::Sound::close, 0);
    EXPECT_EQ(Source(audio)->clip().shared(), close) << "the close sound cuts the select sound off";
    EXPECT_FLOAT_EQ(Source(audio)->volume(), 0.3f);
    EXPECT_TRUE(Source(audio)->isPlaying());
}

TEST_F(UIAudioTest, ADelayedSoundPlaysAfterItsDelay) {
    UIAudio* audio = Make();
    UIAudio::Play(UIAudio::Sound::select, 0.5f);
    world.StepSeconds(0.4);
    EXPECT_FALSE(Source(audio)->isPlaying());
    // 0.4 + 0.15 = 0.55 seconds, three steps of 1/60 past the 0.5 delay, which leaves room for
    // rounding.
    world.StepSeconds(0.15);
    EXPECT_TRUE(Source(audio)->isPlaying());

    Source(audio)->Stop();
    UIAudio::Play(UIAudio::Sound::close, 0.5f);
    audio->sceneObject().SetActive(false);
    // 0.6 seconds outlast the 0.5 delay while the object is off, and the step after it is enabled
    // again would give a surviving request its chance to play.
    world.StepSeconds(0.6);
    audio->sceneObject().SetActive(true);
    world.Step();
    EXPECT_FALSE(Source(audio)->isPlaying()) << "dropped with its object";
}

TEST_F(UIAudioTest, NothingWithoutASoundOrAComponentAndTheLastEnabledIsTheInstance) {
    UIAudio::Play(UIAudio::Sound::select, 0);  // before any UIAudio: nothing, no failure
    EXPECT_EQ(UIAudio::Instance(), nullptr);
    UIAudio* first = Make("First");
    UIAudio::Play(UIAudio::Sound::none, 0);
    EXPECT_FALSE(Source(first)->isPlaying());
    UIAudio* second = Make("Second");
    EXPECT_EQ(UIAudio::Instance(), second);
    UIAudio::Play(UIAudio::Sound::select, 0);
    EXPECT_TRUE(Source(second)->isPlaying());
    EXPECT_FALSE(Source(first)->isPlaying());
    second->closeSound = {};
    // The select sound started above would otherwise keep isPlaying true and hide the result.
    Source(second)->Stop();
    UIAudio::Play(UIAudio::Sound::close, 0);
    EXPECT_FALSE(Source(second)->isPlaying()) << "no clip, no sound";
}

TEST(UIAudioVibrate, ReachesTheVibratorServiceForAnEighthOfASecond) {
    platform::android::DesktopConfig config;
    config.headless = true;
    platform::android::InstallDesktopRuntime(config);
    // Cleared after the install and before Vibrate, so the one recorded call can only come from
    // Vibrate.
    platform::android::ClearRecorded();
    UIAudio::Vibrate();
    const auto recorded = platform::android::Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (platform::android::RecordedCall{"vibrate", "125"}));
}

}  // namespace
}  // namespace korvel
