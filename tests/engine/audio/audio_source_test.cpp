// The audio source component on a headless World: playing state over time, restart by Play,
// the application's pause, clips from app resources and unreadable files.
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh World with one speaker object, and a content folder holding two readable
// sounds and a broken one. Time passes only when a test steps the world, so playback does not
// depend on how fast the test runs.
class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        content_ = fs::temp_directory_path() / ("korvel-audio-src-" + std::to_string(::getpid()));
        // Creates the subfolder as well, because an ofstream does not create missing directories.
        fs::create_directories(content_ / "Sounds");
        Write("Sounds/one.wav", MakeWavBytes(8000, 1, 8000));   // 1 s
        // 4000 frames at 8000 Hz last 0.5 s; the two channels do not change that.
        Write("Sounds/half.wav", MakeWavBytes(8000, 2, 4000));  // 0.5 s
        // Six bytes end within the eight-byte RIFF chunk header, so the file exists but cannot be
        // decoded.
        Write("Sounds/broken.wav", {'R', 'I', 'F', 'F', 0, 0});
        // Tests name sounds relative to this root and without extension, as in "Sounds/one" for
        // Sounds/one.wav.
        Folders::SetContentRoot(content_);
        source_ = world_.CreateObject("Speaker")->AddComponent<AudioSource>();
    }
    // The content root is static state that outlives the fixture, so it is cleared for the tests
    // that follow.
    void TearDown() override { Folders::SetContentRoot({}); }

    void Write(const std::string& rel, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(content_ / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    World world_;  // fixed 1/60 s frames
    fs::path content_;
    AudioSource* source_ = nullptr;
};

TEST_F(AudioSourceTest, PlayingTurnsFalseWhenTheClipLengthHasPassed) {
    source_->SetClip(Asset<AudioClip>("Sounds/one"));
    ASSERT_TRUE(source_->clip());
    source_->Play();
    world_.StepSeconds(0.5);
    EXPECT_TRUE(source_->isPlaying());
    // The tolerance leaves room for one frame of 1/60 s, about 0.017.
    EXPECT_NEAR(source_->time(), 0.5, 0.02);
    world_.StepSeconds(0.55);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.0);
}

TEST_F(AudioSourceTest, PlayRestartsAndAnotherClipCutsTheFirstOff) {
    source_->SetClip(Asset<AudioClip>("Sounds/one"));
    source_->Play();
    world_.StepSeconds(0.8);
    source_->Play();  // restart: one more full second from here
    // 1.6 s after the first Play the one-second clip would have ended, so it can only be playing
    // because the second Play started it over.
    world_.StepSeconds(0.8);
    EXPECT_TRUE(source_->isPlaying());
    source_->SetClip(Asset<AudioClip>("Sounds/half"));
    EXPECT_FALSE(source_->isPlaying());  // the first clip stopped
    source_->Play();
    // 0.6 s is past the end of the half-second clip but not of the one-second clip, which tells
    // the two apart.
    world_.StepSeconds(0.6);
    EXPECT_FALSE(source_->isPlaying());  // only the half-second clip played
}

TEST_F(AudioSourceTest, ApplicationPauseHoldsPlaybackThroughTheWorld) {
    source_->SetClip(Asset<AudioClip>("Sounds/one"));
    source_->Play();
    world_.StepSeconds(0.5);
    // Read back instead of assumed to be 0.5, so that the check after the pause can be exact to
    // 1e-9 whatever the frame rounding.
    const double held = source_->time();
    world_.SetApplicationPaused(true);
    // Longer than the whole clip: if the pause did not hold, playback would have ended.
    world_.StepSeconds(3.0);
    EXPECT_NEAR(source_->time(), held, 1e-9);
    world_.SetApplicationPaused(false);
    world_.StepSeconds(0.3);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), held + 0.3, 0.02);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnCreationAndDisableStops) {
    auto* object = world_.CreateObject("Inactive");
    // The object must be inactive before the component is added, which puts Awake off until a clip
    // is set. Nothing here calls Play; activation alone starts the sound.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->SetClip(Asset<AudioClip>("Sounds/one"));
    object->SetActive(true);  // Awake runs now, with the clip set
    EXPECT_TRUE(source->isPlaying());
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

struct BadSound {
    const char* name;
    const char* path;
    const char* fragment;
};

// Takes the parameter through WithParamInterface because AudioSourceTest already brings in
// ::testing::Test; TestWithParam would add a second copy of that base.
class BadSounds : public AudioSourceTest, public ::testing::WithParamInterface<BadSound> {};

TEST_P(BadSounds, OneErrorNamingTheFileAndTheSourceStaysSilent) {
    // Capturing starts before the asset is requested, so the single error is counted whether
    // loading, SetClip or Play logs it. The two frames stepped later would reveal an error
    // repeated per frame.
    ScopedLogCapture log;
    source_->SetClip(Asset<AudioClip>(GetParam().path));
    source_->Play();
    world_.StepFrames(2);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(log.Count(LogType::Error, GetParam().fragment), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadSounds,
                         ::testing::Values(BadSound{"Unreadable", "Sounds/broken", "Sounds/broken"},
                                           BadSound{"Missing", "Sounds/none", "Sounds/none"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order matters: each call starts from the state the one before left, so UnPause has a paused
// voice to resume.
TEST_F(AudioSourceTest, OperationsByName) {
    source_->SetClip(Asset<AudioClip>("Sounds/one"));
    ASSERT_TRUE(InvokeOperation(*source_, "Play"));
    EXPECT_TRUE(source_->isPlaying());
    ASSERT_TRUE(InvokeOperation(*source_, "Pause"));
    EXPECT_FALSE(source_->isPlaying());
    ASSERT_TRUE(InvokeOperation(*source_, "UnPause"));
    EXPECT_TRUE(source_->isPlaying());
    ASSERT_TRUE(InvokeOperation(*source_, "Stop"));
    EXPECT_FALSE(source_->isPlaying());
    ASSERT_TRUE(SetFieldValue(*source_, "volume", Value(0.25f)));
    EXPECT_FLOAT_EQ(source_->volume(), 0.25f);
}

}  // namespace
}  // namespace engine
