// The playlist player on generated clips (tools/media): the half-second delayed start and its
// cancelling, the hand-over from the watched player with the interstitial delays (1 s between
// videos, 2 s before wrapping) until the first video ends, texture swapping, a missing file
// skipped while cycling, and the rate steps.
#include "korvel/experience/movie_helper_splash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"

namespace korvel {
namespace {

namespace video = platform::video;

class SplashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Folders::SetMediaFolder(std::string(KORVEL_BINARY_DIR) + "/media");
    }
    void TearDown() override { engine::Folders::SetMediaFolder({}); }

    // The list player beside the watched "VideoPlayer" (which plays short.mp4 on a loop).
    MovieHelperSplash* Make(std::vector<std::string> videos, bool handOver) {
        auto* screen = world.CreateObject("Screen");
        auto* watched = world.CreateObject(MovieHelperSplash::kWatchedPlayer, &screen->transform());
        watchedPlayer = watched->AddComponent<video::MediaPlayer>();
        watchedPlayer->loop = true;
        auto* splash = world.CreateObject("Splash", &screen->transform());
        splash->AddComponent<engine::MeshFilter>();
        splash->AddComponent<engine::MeshRenderer>();
        splash->AddComponent<video::MediaPlayer>()->startWhenOpened = false;
        surface = splash->AddComponent<video::MeshVideoSurface>();
        auto* h = splash->AddComponent<MovieHelperSplash>();
        h->applyTo = surface;
        h->videoDirectory = "test";
        h->videos = std::move(videos);
        h->hasFadeOut = handOver;
        h->fadeAtTime = 0.2f;
        for (int i = 0; i < 3; ++i)
            h->defaultTextures.emplace_back("tex" + std::to_string(i),
                                            std::make_shared<engine::Texture2D>(2, 2, false));
        return h;
    }
    // Steps to `seconds`, noting each start of the list player: (time, path).
    void Run(MovieHelperSplash* h, double seconds) {
        while (world.time().time < seconds - 1e-9) {
            world.Step();
            const bool playing = h->IsPlaying();
            if (playing && !wasPlaying)
                starts.emplace_back(world.time().time, h->mediaPlayer()->MediaPath());
            wasPlaying = playing;
        }
    }
    engine::World world;
    video::MediaPlayer* watchedPlayer = nullptr;
    video::MeshVideoSurface* surface = nullptr;
    std::vector<std::pair<double, std::string>> starts;
    bool wasPlaying = false;
};

TEST_F(SplashTest, PlayStartsHalfASecondLaterAndPauseCancelsIt) {
    for (float delay : {0.0f, 3.0f}) {
        MovieHelperSplash* h = Make({"short.mp4"}, false);
        starts.clear();
        const double t0 = world.time().time;
        ASSERT_TRUE(h->Play(delay));
        Run(h, t0 + 1.0);
        ASSERT_EQ(starts.size(), 1u) << delay;
        EXPECT_NEAR(starts[0].first - t0, 0.5, 0.04) << delay;
        h->Stop();
        world.Step();
        Destroy(&h->sceneObject());
        world.Step();
    }
    MovieHelperSplash* h = Make({"short.mp4"}, false);
    starts.clear();
    ASSERT_TRUE(h->Play(0));
    Run(h, world.time().time + 0.3);
    h->Pause();
    Run(h, world.time().time + 1.0);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(h->intent, MovieHelperSplash::Intent::paused);
}

TEST_F(SplashTest, RefusedWhenInactiveEmptyOrUnopenable) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(Make({}, false)->Play(0));
    MovieHelperSplash* missing = Make({"missing.mp4"}, false);
    EXPECT_FALSE(missing->Play(0));
    EXPECT_EQ(missing->intent, MovieHelperSplash::Intent::stopped);
    EXPECT_TRUE(log.Contains("missing.mp4"));
    MovieHelperSplash* off = Make({"short.mp4"}, false);
    off->mediaPlayer()->SetEnabled(false);
    EXPECT_FALSE(off->Play(0));
}

// Three videos (1 s, 0.5 s, 1 s): video 1 starts 1 s after the hand-over, video 2 1 s after
// video 1 ends, video 0 2 s after video 2 ends; then the cycle ends and the hand-over can come
// again.
TEST_F(SplashTest, HandOverCyclesWithInterstitialDelays) {
    MovieHelperSplash* h = Make({"short.mp4", "other.mp4", "short_audio.mp4"}, true);
    ASSERT_TRUE(watchedPlayer->OpenMedia("test/short.mp4", true));
    h->intent = MovieHelperSplash::Intent::playing;  // the list is allowed to play
    Run(h, 8.0);
    ASSERT_GE(starts.size(), 3u);
    // The hand-over comes in the first frame past 0.2 s on the watched player.
    EXPECT_NEAR(starts[0].first, 0.2 + 1.0, 0.1);
    EXPECT_EQ(starts[0].second, "test/other.mp4");
    EXPECT_NEAR(starts[1].first, starts[0].first + 0.5 + 1.0, 0.1);
    EXPECT_EQ(starts[1].second, "test/short_audio.mp4");
    EXPECT_NEAR(starts[2].first, starts[1].first + 1.0 + 2.0, 0.1);
    EXPECT_EQ(starts[2].second, "test/short.mp4");
    // Video 0 ended: the cycle is over and the watched player (looping) hands over again.
    EXPECT_GE(starts.size(), 4u);
    if (starts.size() >= 4) {
        EXPECT_NEAR(starts[3].first, starts[2].first + 1.0 + 1.0, 0.3);
        EXPECT_EQ(starts[3].second, "test/other.mp4");
    }
}

TEST_F(SplashTest, MissingFileIsSkippedWhileCycling) {
    engine::ScopedLogCapture log;
    MovieHelperSplash* h = Make({"short.mp4", "missing.mp4", "other.mp4"}, true);
    ASSERT_TRUE(watchedPlayer->OpenMedia("test/short.mp4", true));
    h->intent = MovieHelperSplash::Intent::playing;
    Run(h, 2.0);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0].second, "test/other.mp4");
    EXPECT_TRUE(log.Contains("missing.mp4"));
}

TEST_F(SplashTest, BrokenFileShowsTheDefaultTextureAndIsNamed) {
    engine::ScopedLogCapture log;
    MovieHelperSplash* h = Make({"garbage.mp4"}, false);
    surface->SetDefaultTexture(h->defaultTextures[2].shared());
    EXPECT_FALSE(h->Play(0));
    Run(h, 0.5);
    EXPECT_FALSE(surface->ShowingVideo());
    EXPECT_EQ(surface->DefaultTexture(), h->defaultTextures[2].shared());
    EXPECT_TRUE(log.Contains("garbage.mp4"));
}

TEST_F(SplashTest, TextureSwappingFollowsTheVideoAndStopShowsTheSecond) {
    MovieHelperSplash* h = Make({"short.mp4", "other.mp4"}, false);
    h->useTextureSwapping = true;
    ASSERT_TRUE(h->Play(0));
    Run(h, 1.0);
    EXPECT_EQ(surface->DefaultTexture(), h->defaultTextures[0].shared());
    h->currentVideoIndex = 1;
    h->Stop();
    EXPECT_EQ(h->currentVideoIndex, 0);
    EXPECT_EQ(surface->DefaultTexture(), h->defaultTextures[1].shared());
}

TEST_F(SplashTest, ForwardAndRewindSteps) {
    MovieHelperSplash* h = Make({"short.mp4"}, false);
    ASSERT_TRUE(h->OpenVideo("test/short.mp4", false));
    struct Step {
        float from;
        bool forward;
        float to;
    };
    for (const Step& s : {Step{1, true, 2}, Step{2, true, 4}, Step{-2, true, 2}, Step{1, false, -2},
                          Step{-2, false, -4}}) {
        h->SetPlaybackRate(s.from);
        s.forward ? h->Forward() : h->Rewind();
        EXPECT_FLOAT_EQ(h->PlaybackRate(), s.to) << s.from << (s.forward ? " forward" : " rewind");
    }
    EXPECT_NEAR(h->GetVideoDuration(), 1.0f, 1e-3f);
}

}  // namespace
}  // namespace korvel
