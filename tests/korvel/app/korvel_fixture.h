#pragma once
// Shared test set-up of the app's tests: a fresh persistent data folder, a deterministic World
// (1/60 s frames), the analytics client queueing into that folder without sending, the push
// client without its network endpoint, the desktop Android runtime recording its calls and the
// social SDK driven by the frame loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/scene/world.h"
#include "engine/ui/group_opacity.h"
#include "platform/analytics/analytics.h"
#include "platform/android/desktop_runtime.h"
#include "platform/push/client.h"
#include "platform/social/frame_hook.h"

namespace korvel::test {

inline std::filesystem::path FreshFolder(const std::string& prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class KorvelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = FreshFolder("korvel-app-");
        engine::Folders::SetPersistentDataPath(dataDir);
        engine::Prefs::Reload();
        platform::analytics::Config config;
        config.dataFolder = dataDir;
        config.startSender = false;
        platform::analytics::Start(config);
        platform::push::ClientConfig push;
        push.dataFolder = dataDir;
        push.startEndpoint = false;
        platform::push::Client::Configure(push);
        UseLocale(std::nullopt);
        platform::android::ClearRecorded();
        platform::social::InstallFrameHook();
        world = std::make_unique<engine::World>();
    }

    void TearDown() override {
        world.reset();
        platform::push::Client::Shutdown();
        platform::analytics::Stop();
        engine::Folders::SetPersistentDataPath({});
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // Every analytics event queued so far, oldest first.
    std::vector<platform::analytics::StoredEvent> Events() const {
        return platform::analytics::Instance()->Pending();
    }
    // The events named `name`.
    std::vector<platform::analytics::StoredEvent> Events(const std::string& name) const {
        std::vector<platform::analytics::StoredEvent> out;
        for (auto& e : Events())
            if (e.name == name) out.push_back(e);
        return out;
    }

    // An object under `parent` (null: a root); inactive objects get their components before they
    // wake, so settings can be made before Awake.
    engine::SceneObject* Make(const std::string& name, engine::SceneObject* parent = nullptr,
                              bool active = true) {
        engine::SceneObject* o = world->CreateObject(name, parent ? &parent->transform() : nullptr);
        o->SetActive(active);
        return o;
    }

    // The device locale ("de_DE"; nullopt: the environment's), before the scene reads it.
    void UseLocale(std::optional<std::string> locale) {
        platform::android::DesktopConfig android;
        android.headless = true;
        android.dataFolder = dataDir;
        android.locale = std::move(locale);
        platform::android::InstallDesktopRuntime(android);
    }

    // Frames of 1/60 s.
    void Frames(int n) { world->StepFrames(n); }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::World> world;
};

}  // namespace korvel::test
