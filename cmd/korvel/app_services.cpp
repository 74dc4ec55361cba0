// Platform services of `korvel run` (see app_services.h).
#include "cmd/korvel/app_services.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/net/web_request.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/log_broadcast_settings.h"
#include "platform/analytics/analytics.h"
#include "platform/android/desktop_runtime.h"
#include "platform/push/client.h"

namespace korvel::cli {
namespace {

// How long the end of a run waits for queued analytics events to go out.
constexpr std::chrono::milliseconds kShutdownSendWait{3000};

// Raw option values; an empty string means the option was not given. Load turns the two files into
// checked state, while denyCamera is read directly by Start.
struct ServiceCli {
    std::string configFile;
    std::string caFile;
    bool denyCamera = false;
};

// One instance serves every sub-command that adds these options, and Load and Start read it later.
// It is static because CLI11 holds references to its fields.
ServiceCli& Options() {
    static ServiceCli options;
    return options;
}

// Empty when `path` is a readable file holding at least one PEM certificate, else the problem.
std::string CheckCaFile(const std::string& path) {
    // Only the PEM marker is looked for and the certificate itself is not parsed, so a damaged
    // body gets past this check.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return "holds no PEM certificate";
    return {};
}

}  // namespace

// ExistingFile runs during parsing and tests only that the path is a file. Content is checked in
// Load, which can name the problem.
void AddAppServiceOptions(CLI::App* sub) {
    ServiceCli& o = Options();
    sub->add_option("--config", o.configFile,
                    "Deployment settings file (JSON; default: deployment.json in the content root)")
        ->check(CLI::ExistingFile);
    sub->add_option("--ca-file", o.caFile,
                    "CA bundle (PEM) that web requests verify servers against instead of the "
                    "system's")
        ->check(CLI::ExistingFile);
    sub->add_flag("--deny-camera", o.denyCamera,
                  "Answer the camera permission query with \"not granted\"");
}

// The first setting wins: a --config from the command line stays, and so does the file of an
// earlier call. It must be called after parsing and before Load, as the demo does before
// RunScenario.
void SetAppServiceConfig(const std::string& file) {
    if (Options().configFile.empty()) Options().configFile = file;
}

// Everything that can be refused is checked here, before any service starts, so a null result
// leaves nothing to shut down.
std::unique_ptr<AppServices> AppServices::Load() {
    const ServiceCli& o = Options();
    const std::string path = o.configFile.empty() ? platform::deploy::DefaultPath() : o.configFile;
    // The begin and end iterators come from separate calls, so AppDeploymentKeys must return the
    // same container each time; returning by value would mix iterators of two temporaries.
    std::vector<platform::deploy::Key> keys(korvel::AppDeploymentKeys().begin(),
                                            korvel::AppDeploymentKeys().end());
    // The broadcast keys join the app's own, so one load of the file covers both sets.
    const auto broadcastKeys = korvel::LogBroadcastSettings::Keys();
    keys.insert(keys.end(), broadcastKeys.begin(), broadcastKeys.end());
    platform::deploy::LoadResult loaded = platform::deploy::Load(path, keys);
    if (!loaded.ok()) {
        std::cerr << "korvel run: deployment settings: " << loaded.error << "\n";
        return nullptr;
    }
    std::string broadcastError;
    // Parsed only to refuse bad values early; the result is dropped, and Start parses again from
    // the stored deployment.
    if (!korvel::LogBroadcastSettings::From(*loaded.deployment, broadcastError)) {
        std::cerr << "korvel run: deployment settings: " << path << ": " << broadcastError << "\n";
        return nullptr;
    }
    if (!o.caFile.empty()) {
        const std::string problem = CheckCaFile(o.caFile);
        if (!problem.empty()) {
            std::cerr << "korvel run: --ca-file: " << o.caFile << ": " << problem << "\n";
            return nullptr;
        }
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<AppServices> services(new AppServices());
    services->deployment_ = std::move(*loaded.deployment);
    services->caFile_ = o.caFile;
    return services;
}

// Repeated calls do nothing while the services run. The deployment and CA file are set first,
// ahead of the clients that are started below.
void AppServices::Start(bool windowed, std::function<void()> minimizeWindow) {
    if (started_) return;
    started_ = true;
    const ServiceCli& o = Options();
    const std::filesystem::path data = engine::Folders::PersistentDataPath();

    platform::deploy::SetCurrent(deployment_);
    if (!caFile_.empty()) engine::net::SetCaFile(caFile_);

    platform::android::DesktopConfig android;
    android.headless = !windowed;
    android.minimizeWindow = std::move(minimizeWindow);
    android.dataFolder = data;
    android.cameraAllowed = !o.denyCamera;  // the locale comes from the environment
    platform::android::InstallDesktopRuntime(std::move(android));

    // A run without a window is a scripted or test run: its events are kept, never sent.
    platform::analytics::Config analytics;
    analytics.dataFolder = data;
    analytics.endpoint = deployment_.analyticsEndpoint;
    analytics.token = deployment_.analyticsToken;
    analytics.startSender = windowed;
    // Worked out before the config is moved away on the next line. Shutdown uses it to decide
    // whether waiting makes sense: a windowed run with an empty endpoint gives false and ends
    // without the wait.
    sending_ = windowed && !analytics.endpoint.empty();
    platform::analytics::Start(std::move(analytics));

    // The endpoint starts with the first message listener, which the app's push set-up adds.
    platform::push::ClientConfig push;
    push.dataFolder = data;
    push.port = deployment_.pushPort;
    platform::push::Client::Configure(std::move(push));

    // The whole log goes to the local network: only when the deployment file asks for it.
    std::string broadcastError;
    // The error text is ignored because Load has already refused a deployment for which this
    // fails.
    const auto broadcast = korvel::LogBroadcastSettings::From(deployment_, broadcastError);
    if (broadcast && broadcast->enabled) {
        logBroadcast_ = std::make_unique<korvel::LogDatagramSender>();
        // A failed Open does not stop the run; it goes on without the log line.
        if (logBroadcast_->Open(broadcast->address, broadcast->port))
            engine::Log::Info("Debug log broadcast to " + broadcast->address + ":" +
                              std::to_string(broadcast->port));
    }
}

// Runs from the destructor. The flag makes it a no-op for services that were loaded but never
// started, as when a run fails in between.
void AppServices::Shutdown() {
    if (!started_) return;
    started_ = false;
    // Dropped first, so messages logged during the rest of the shutdown, such as the warning
    // below, are not broadcast.
    logBroadcast_.reset();
    // Push first: its listener sends analytics events from the client's thread.
    platform::push::Client::Shutdown();
    if (sending_) {
        if (platform::analytics::Client* client = platform::analytics::Instance()) {
            // Flush comes before the wait, which is limited to 3 seconds so that an unreachable
            // server cannot hold up the exit.
            client->Flush();
            if (!client->WaitUntilSent(kShutdownSendWait))
                engine::Log::Warning("Analytics: " + std::to_string(client->PendingCount()) +
                                     " events not sent yet; they stay queued for the next run");
        }
    }
    // Outside the condition because Start starts analytics in every run, including those that do
    // not send.
    platform::analytics::Stop();
}

AppServices::~AppServices() {
    Shutdown();
}

}  // namespace korvel::cli
