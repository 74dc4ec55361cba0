#pragma once
// The platform services a run of the app needs before its scene's components are created: the
// deployment settings, the CA bundle of web requests, the Android desktop runtime, the analytics
// client, the push client and, when the deployment switches it on, the debug log broadcast. Their
// options are added to `korvel run`; `korvel demo` runs on the defaults. The engine may not depend
// on the platform layer, so the set-up lives here.
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>

#include "korvel/util/log_datagram_sender.h"
#include "platform/deploy/deployment.h"

namespace korvel::cli {

// Adds --config FILE, --ca-file FILE and --deny-camera to `sub`.
void AddAppServiceOptions(CLI::App* sub);
// Uses `file` as the deployment settings when no --config was given (`korvel demo`).
void SetAppServiceConfig(const std::string& file);

// The services of one run. Created before the run's host and World, started once the host is
// known, and shut down (push endpoint stopped, analytics flushed and stopped) when destroyed,
// after the World is gone.
class AppServices {
  public:
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Reads and checks the deployment file (--config, else content/deployment.json) and the CA
    // file. Null after printing one clear error when either is unusable (the caller exits 2).
    static std::unique_ptr<AppServices> Load();

    // Makes the deployment current and starts the services in the persistent data folder.
    // `windowed` is false for headless and null hosts: the Android runtime then records instead
    // of acting on the desktop, and analytics events stay queued instead of being sent.
    // `minimizeWindow` is what moving the app's task to the back does in a window.
    void Start(bool windowed, std::function<void()> minimizeWindow = {});

    // The deployment this run uses.
    const platform::deploy::Deployment& deployment() const { return deployment_; }

  private:
    AppServices() = default;
    void Shutdown();

    platform::deploy::Deployment deployment_;
    std::string caFile_;
    std::unique_ptr<korvel::LogDatagramSender> logBroadcast_;  // when the deployment switches it on
    bool started_ = false;
    bool sending_ = false;
};

}  // namespace korvel::cli
