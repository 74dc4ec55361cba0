// Rendering assets authored in scene files: a camera's target texture and a particle system's
// texture by resource path, the same render texture shared by the camera and an image, written
// back by path, and bad descriptions refused with the file and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/image.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/gfx/render_texture.h"
#include "engine/io/folders.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Loads scene JSON into a World and checks how the texture paths in it turn into live objects,
// then how bad paths are refused. SetUp writes two render texture descriptions and a small PNG
// into a temp folder and makes that folder the content root, so the relative paths in the scenes
// resolve there. One test loads a good scene and inspects its components; the parameterized suite
// reuses the same files and expects each load to fail with a telling message.
class SceneFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RenderPipeline::Install();  // the rendering asset loaders
        // The process id keeps test processes that run side by side out of each other's files.
        content_ =
            fs::temp_directory_path() / ("korvel-scene-fields-" + std::to_string(::getpid()));
        fs::create_directories(content_ / "RT");
        fs::create_directories(content_ / "Textures");
        Write("RT/view.rendertexture", R"({"width": 64, "height": 32})");
        // Only the width breaks the 1..8192 range that the OversizedTarget case looks for in the
        // error.
        Write("RT/huge.rendertexture", R"({"width": 100000, "height": 32})");
        Image dot;
        dot.width = dot.height = 2;
        // 2 x 2 pixels of 4 bytes make 16 bytes, all opaque white.
        dot.rgba.assign(16, 255);
        std::string error;
        ASSERT_TRUE(SavePng((content_ / "Textures/dot.png").string(), dot, error)) << error;
        Folders::SetContentRoot(content_);
    }
    void TearDown() override {
        // The content root is shared by the whole process, so it is reset before the folder behind
        // it goes away.
        Folders::SetContentRoot({});
        std::error_code ec;
        fs::remove_all(content_, ec);
    }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // loader reads it. It creates no folders: the parent must exist already.
        std::ofstream(content_ / rel) << text;
    }

    World world_;
    fs::path content_;
};

TEST_F(SceneFieldsTest, CameraTargetAndParticleTextureComeFromTheScene) {
    ASSERT_TRUE(SceneLoader::LoadText(world_, R"({"objects": [
      {"name": "Eye", "components": [{"type": "Camera", "targetTexture": "RT/view.rendertexture"}]},
      {"name": "Mirror", "transform": {"type": "UIRect"},
       "components": [{"type": "UIImage", "texture": "RT/view.rendertexture"}]},
      {"name": "Sparks", "components": [{"type": "ParticleSystem", "texture": "Textures/dot"}]}
    ]})",
                                      "fields.json"));
    auto* camera = world_.Find("Eye")->GetComponent<Camera>();
    ASSERT_TRUE(camera->targetTexture());
    EXPECT_EQ(camera->targetTexture()->width(), 64);
    EXPECT_EQ(camera->targetTexture()->height(), 32);
    EXPECT_EQ(camera->TargetWidth(), 64) << "the camera draws into it";
    // Compares addresses, so an equal but separate texture would fail.
    EXPECT_EQ(world_.Find("Mirror")->GetComponent<UIImage>()->texture(),
              camera->targetTexture().get())
        << "one texture per path: the image shows what the camera draws";
    EXPECT_NE(DumpObject(*world_.Find("Eye")).find(R"("targetTexture": "RT/view.rendertexture")"),
              std::string::npos);

    auto* sparks = world_.Find("Sparks")->GetComponent<ParticleSystem>();
    ASSERT_TRUE(sparks->texture);
    world_.Step();
    ASSERT_TRUE(sparks->sharedMaterial());
    EXPECT_EQ(sparks->sharedMaterial()->GetTexture("_MainTex"), sparks->texture.shared());
}

struct BadField {
    const char* name;
    const char* component;
    const char* fragment;  // in the one error
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's.
class BadRenderField : public SceneFieldsTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(BadRenderField, IsRefusedNamingTheFileAndField) {
    ScopedLogCapture log;
    // The component lands inside the open array; the tail closes components, object, objects and
    // root in that order.
    const std::string scene = std::string(R"({"objects": [{"name": "O", "components": [)") +
                              GetParam().component + "]}]}";
    const SceneLoadResult result = SceneLoader::LoadText(world_, scene, "bad.json");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("bad.json"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(GetParam().fragment), std::string::npos) << result.error;
    EXPECT_EQ(world_.Find("O"), nullptr) << "nothing is created";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRenderField,
    ::testing::Values(
        BadField{"MissingTarget", R"({"type": "Camera", "targetTexture": "RT/none.rendertexture"})",
                 "RT/none.rendertexture"},
        BadField{"OversizedTarget",
                 R"({"type": "Camera", "targetTexture": "RT/huge.rendertexture"})", "1..8192"},
        BadField{"MissingParticleTexture",
                 R"({"type": "ParticleSystem", "texture": "Textures/none"})", "Textures/none"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
