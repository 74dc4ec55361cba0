// RippleCamera: its camera draws with the scene's effect shader as replacement, matched by
// "RenderType"; without a camera or a shader it logs one warning and changes nothing.
#include "korvel/render/ripple_camera.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gfx/camera.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace korvel {
namespace {

// Runs RippleCamera for one world step and looks at what its camera then holds. The first test
// loads camera and component from scene text, so it also covers reading EffectShader by its field
// name, and expects the camera to share that very shader object. The second builds the object in
// code with one of the two parts left out.
TEST(RippleCamera, TheSceneShaderBecomesTheCamerasReplacementByRenderType) {
    engine::World world;
    ASSERT_TRUE(engine::SceneLoader::LoadText(world, R"({"objects": [
      {"name": "RippleCam", "components": [{"type": "Camera"},
        {"type": "RippleCamera", "EffectShader": "Vemora/RippleHeight"}]}]})",
                                              "ripple.json"));
    auto* camera = world.Find("RippleCam")->GetComponent<engine::Camera>();
    EXPECT_FALSE(camera->replacementShader()) << "set before the first frame, not on load";
    world.Step();
    ASSERT_TRUE(camera->replacementShader());
    EXPECT_EQ(camera->replacementShader(),
              world.Find("RippleCam")->GetComponent<RippleCamera>()->EffectShader.shared());
    EXPECT_EQ(camera->replacementTag(), "RenderType");
}

TEST(RippleCamera, MissingCameraOrShaderLogsOneWarning) {
    struct Case {
        const char* name;
        bool camera, shader;
        const char* warning;
    };
    for (const Case& c : {Case{"no camera", false, true, "no camera on 'R'"},
                          Case{"no shader", true, false, "no EffectShader on 'R'"}}) {
        // A fresh world for each case keeps the previous case's object from logging its warning
        // again.
        engine::World world;
        auto* object = world.CreateObject("R");
        engine::Camera* camera = c.camera ? object->AddComponent<engine::Camera>() : nullptr;
        auto* ripple = object->AddComponent<RippleCamera>();
        if (c.shader)
            ripple->EffectShader = engine::Asset<engine::Shader>(
                "Vemora/RippleHeight", engine::Shader::Find("Vemora/RippleHeight"));
        // Capture starts after the setup, so the count covers only what the first step logs.
        engine::ScopedLogCapture log;
        world.Step();
        EXPECT_EQ(log.Count(engine::LogType::Warning, c.warning), 1u) << c.name;
        // Only the case without a shader has a camera to inspect; its replacement must stay unset,
        // leaving normal drawing as it was.
        if (camera) {
            EXPECT_FALSE(camera->replacementShader()) << c.name;
        }
    }
}

}  // namespace
}  // namespace korvel
