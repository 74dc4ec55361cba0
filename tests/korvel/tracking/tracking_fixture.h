#pragma once
// A World with the AR camera object (main camera, AR camera component on a cheap synthetic
// source, video background) and helpers on the image tracker, for the tracking tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/camera.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"

namespace korvel::testing {

class TrackingTest : public ::testing::Test {
  protected:
    // The scene's AR camera: a main camera carrying a disabled AR camera component.
    void MakeArCamera() {
        auto* object = world.CreateObject("ARCamera");
        camera = object->AddComponent<engine::Camera>();
        camera->isMain = true;
        arCamera = object->AddComponent<platform::ar::ArCameraBehaviour>();
        arCamera->SetEnabled(false);
        arCamera->cameraSource = "synthetic:empty@64x64";
    }
    // Initialises the engine and runs the frame that completes it.
    void StartEngine() {
        platform::ar::ArEngine::Initialize();
        world.Step();
        ASSERT_EQ(platform::ar::ArEngine::State(), platform::ar::InitState::Initialized);
    }
    static platform::ar::DataSet* Load(const std::string& nameOrPath) {
        platform::ar::DataSet* d = platform::ar::ArEngine::Tracker().CreateDataSet();
        EXPECT_TRUE(d->Load(nameOrPath)) << nameOrPath;
        return d;
    }
    // Folder names of the active data sets, in activation order.
    static std::vector<std::string> ActiveNames() {
        std::vector<std::string> out;
        for (auto* d : platform::ar::ArEngine::Tracker().GetActiveDataSets())
            out.push_back(std::filesystem::path(d->Path()).parent_path().filename().string());
        return out;
    }
    void StepUntil(double seconds) {
        while (world.time().time < seconds - 1e-9) world.Step();
    }

    engine::World world;
    engine::Camera* camera = nullptr;
    platform::ar::ArCameraBehaviour* arCamera = nullptr;
};

}  // namespace korvel::testing
