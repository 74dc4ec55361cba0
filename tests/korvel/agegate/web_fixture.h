#pragma once
// A World that polls web requests, a loopback HTTPS server playing the outside services, and the
// deployment pointing at it. Frames are stepped with a short real-time pause so that the
// requests, which run on real sockets, can finish.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/net/await.h"
#include "engine/net/web_request.h"
#include "engine/scene/world.h"
#include "platform/deploy/deployment.h"
#include "tests/support/https_server/https_server.h"

namespace korvel::testing {

class WebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::net::SetCaFile(Pki().caCert.string());
        saved_ = platform::deploy::Current();
        platform::deploy::Deployment d = saved_;
        d.Set("services.ipEcho", server.BaseUrl());
        d.Set("services.geoIp", server.BaseUrl());
        d.Set("services.formCollection", server.BaseUrl() + "/form");
        platform::deploy::SetCurrent(d);
    }
    void TearDown() override {
        platform::deploy::SetCurrent(saved_);
        engine::net::SetCaFile("");
        engine::net::SetDefaultTimeout(std::chrono::seconds(30));
    }

    // Steps frames until `done` holds or `maxWait` of real time passed; true when it held.
    bool StepUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds maxWait = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + maxWait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Points one deployment address somewhere nothing listens.
    static std::string DeadAddress() { return "https://127.0.0.1:" + std::to_string(UnusedPort()); }
    static void Change(const std::function<void(platform::deploy::Deployment&)>& edit) {
        platform::deploy::Deployment d = platform::deploy::Current();
        edit(d);
        platform::deploy::SetCurrent(d);
    }

    // Global hooks reach Worlds made after them, so the poll is installed before the World.
    struct PollHook {
        PollHook() { engine::net::InstallFrameHook(); }
    } pollHook;
    HttpsServer server;
    engine::World world;

  private:
    platform::deploy::Deployment saved_;
};

}  // namespace korvel::testing
