/*
 * Checks which texture a MeshVideoSurface puts on a MeshRenderer's material as a MediaPlayer
 * opens, plays, stops or fails. While the player has a frame, the surface shows its own video
 * texture, filled from that frame; otherwise it shows the default texture. Player changes reach
 * the material on a world step, so the tests step between a control call and the check, whereas a
 * new default shows at once if no frame is up. The surface is tried with a player on its own
 * object, with one on another object, and built from scene text.
 */
#include "platform/video/mesh_video_surface.h"

#include <gtest/gtest.h>

#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "scene_fixture.h"

namespace platform::video {
namespace {

using testing::PlayerScene;

// A player object that also draws: renderer, surface and a default texture of its own.
class SurfaceTest : public ::testing::Test {
  protected:
    // The surface is given no mediaPlayer here, so these tests also rely on it finding the player
    // that sits on the same object.
    SurfaceTest() {
        renderer = scene.object->AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(std::make_shared<engine::Material>(nullptr));
        surface = scene.object->AddComponent<MeshVideoSurface>();
        surface->SetDefaultTexture(idle);
    }
    // Reads the material the renderer really uses, so the tests judge what would be drawn and not
    // what the surface says of itself.
    std::shared_ptr<engine::Texture> Shown() { return renderer->material()->mainTexture(); }

    PlayerScene scene;
    engine::MeshRenderer* renderer = nullptr;
    MeshVideoSurface* surface = nullptr;
    // Made by a member initializer, so it exists before the constructor body hands it to the
    // surface, although it is declared last.
    std::shared_ptr<engine::Texture2D> idle = std::make_shared<engine::Texture2D>(2, 2, false);
};

TEST_F(SurfaceTest, ShowsTheDefaultBeforeTheFirstFrameAndAfterAStop) {
    EXPECT_EQ(Shown(), idle);
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    EXPECT_EQ(Shown(), idle);  // nothing decoded on show yet

    scene.world.StepFrames(12);
    ASSERT_TRUE(surface->ShowingVideo());
    // Kept for the end of the test: after Stop and Play the material must show this same texture
    // object again, not a new one of equal size.
    const auto video = surface->VideoTexture();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(Shown(), video);
    EXPECT_EQ(video->width(), 160);
    EXPECT_EQ(video->height(), 120);

    scene.player->Control()->Stop();
    scene.world.Step();
    EXPECT_FALSE(surface->ShowingVideo());
    EXPECT_EQ(Shown(), idle);

    scene.player->Control()->Play();
    scene.world.Step();
    EXPECT_EQ(Shown(), video);
}

TEST_F(SurfaceTest, CopiesTheFrameUprightIntoTheTexture) {
    // Opened without starting: the first frame is still put on show by one step, and the picture
    // then holds still while its pixels are compared.
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", false));
    scene.world.Step();
    const auto frame = scene.player->playback().CurrentFrame();
    ASSERT_NE(frame, nullptr);
    const auto pixels = surface->VideoTexture()->GetPixels32();
    // Texture rows start at the bottom; frame rows at the top.
    for (int y : {0, 37, frame->height - 1}) {
        for (int x : {0, 80, frame->width - 1}) {
            const std::uint8_t* p = frame->Pixel(x, y);
            // For the 160 by 120 clip, x = 80 and y = 37 give (120 - 1 - 37) * 160 + 80 = 13200.
            // Row 37 is not its own mirror, which is row 82, so a copy that is upside down reads
            // other rows.
            const engine::Color32 c = pixels[(frame->height - 1 - y) * frame->width + x];
            EXPECT_EQ(c, (engine::Color32{p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
    }
}

TEST_F(SurfaceTest, TheDefaultTextureCanChangeAtAnyTime) {
    auto other = std::make_shared<engine::Texture2D>(4, 4, false);
    surface->SetDefaultTexture(other);
    EXPECT_EQ(Shown(), other);  // no frame: shown at once

    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    scene.world.StepFrames(3);
    // Only remembered for now; it has to turn up after the Stop below, which proves the change was
    // not lost.
    surface->SetDefaultTexture(idle);  // a frame is on show: it stays
    EXPECT_EQ(Shown(), surface->VideoTexture());

    scene.player->Control()->Stop();
    scene.world.Step();
    EXPECT_EQ(Shown(), idle);
}

TEST_F(SurfaceTest, AFileThatCannotBeOpenedKeepsTheDefault) {
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    scene.world.StepFrames(3);
    // The clip on show is closed by the failed open, so the surface must fall back to the default
    // instead of keeping the last picture.
    EXPECT_FALSE(scene.player->OpenMedia("garbage.mp4", true));
    scene.world.StepFrames(3);
    EXPECT_FALSE(surface->ShowingVideo());
    EXPECT_EQ(Shown(), idle);
}

TEST(MeshVideoSurfaceTest, ShowsAPlayerOnAnotherObject) {
    PlayerScene scene;
    engine::SceneObject* screen = scene.world.CreateObject("Screen");
    auto* renderer = screen->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<engine::Material>(nullptr));
    auto* surface = screen->AddComponent<MeshVideoSurface>();
    // The screen object has no player of its own, so the surface depends on this link.
    surface->mediaPlayer = scene.player;
    ASSERT_TRUE(scene.player->OpenMedia("other.mp4", true));
    scene.world.StepFrames(2);
    ASSERT_TRUE(surface->ShowingVideo());
    EXPECT_EQ(renderer->material()->mainTexture(), surface->VideoTexture());
    // The width of 96 belongs to other.mp4, so the texture was sized from the clip and not from a
    // fixed value.
    EXPECT_EQ(surface->VideoTexture()->width(), 96);
}

}  // namespace
}  // namespace platform::video

namespace platform::video {
namespace {

TEST(MeshVideoSurfaceTest, PlayerAndSurfaceComeFromASceneFileByName) {
    // There is no PlayerScene here to set the media folder, so the test sets it before the world
    // steps and opens the relative mediaPath.
    engine::Folders::SetMediaFolder(testing::MediaDir());
    engine::World world;
    // The "." makes the surface use the player on its own object, and textureProperty sends the
    // video to "_VideoTex" instead of the main texture. At rate 2 the clip of 0.5 s lasts about 15
    // frames, so 3 frames are well inside it.
    const auto result = engine::SceneLoader::LoadText(world, R"({
      "objects": [{
        "name": "Screen",
        "components": [
          {"type": "MeshRenderer"},
          {"type": "MediaPlayer", "mediaPath": "other.mp4", "startWhenOpened": true,
           "loop": true, "playbackRate": 2},
          {"type": "MeshVideoSurface", "mediaPlayer": ".", "textureProperty": "_VideoTex"}
        ]
      }]
    })",
                                                      "screen.json");
    ASSERT_TRUE(result) << result.error;
    world.StepFrames(3);
    engine::SceneObject* screen = world.Find("Screen");
    ASSERT_NE(screen, nullptr);
    auto* player = screen->GetComponent<MediaPlayer>();
    auto* surface = screen->GetComponent<MeshVideoSurface>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(player->Control(), nullptr);
    EXPECT_TRUE(player->Control()->IsLooping());
    EXPECT_FLOAT_EQ(player->Control()->GetPlaybackRate(), 2.0f);
    EXPECT_TRUE(surface->ShowingVideo());
    EXPECT_EQ(screen->GetComponent<engine::MeshRenderer>()->material()->GetTexture("_VideoTex"),
              surface->VideoTexture());
    // The folder is static and would carry over into later tests; PlayerScene's destructor clears
    // it in the same way.
    engine::Folders::SetMediaFolder({});
}

}  // namespace
}  // namespace platform::video
