// Bad content given to `korvel run` with the app scene: a malformed scene, an unusable deployment
// file or CA file. Each is refused before anything runs: exit code 2, one clear error line, and
// nothing written to the data folder.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;

struct BadCase {
    const char* name;
    const char* scene;   // file in the scene folder
    const char* config;  // deployment text; null: a valid one
    const char* caFile;  // CA file text; null: no --ca-file
    const char* expect;  // regex the one error line must match
};
inline void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public E2eTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, RefusedWithOneErrorBeforeAnythingRuns) {
    const BadCase& k = GetParam();
    const fs::path config = WriteScratch(
        "deployment.json", k.config ? k.config : DeploymentJson("https://127.0.0.1:9"));
    std::vector<std::string> args{"run",       "--scene",      (SceneFolder() / k.scene).string(),
                                  "--backend", "null",         "--frames",
                                  "5",         "--data-dir",   dataDir.string(),
                                  "--config",  config.string()};
    if (k.caFile) {
        args.push_back("--ca-file");
        args.push_back(WriteScratch("ca.pem", k.caFile).string());
    }
    const RunResult run = RunKorvel(args);
    EXPECT_EQ(run.code, 2) << run.output;

    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(k.expect))) << lines[0];
    EXPECT_FALSE(fs::exists(dataDir / "analytics.db"));
    EXPECT_FALSE(fs::exists(dataDir / "push_port"));
}

// A headless run starts the renderer on a worker thread before the scene is read: a scene refused
// at once ends the process while Mesa is still starting, which must not crash or hang its exit
// (with a trace asked for, whose zones the worker writes too).
TEST_F(E2eTest, SceneRefusedWhileTheRendererStartsExitsCleanly) {
    const fs::path config = WriteScratch("deployment.json", DeploymentJson("https://127.0.0.1:9"));
    for (int run = 0; run < 3; ++run) {
        const RunResult result = RunKorvel(
            {"run", "--scene", (SceneFolder() / "dangling_canvas.json").string(), "--backend",
             "headless", "--frames", "1", "--data-dir", dataDir.string(), "--config",
             config.string(), "--trace", WriteScratch("trace.json", "").string()},
            std::chrono::seconds(20));
        EXPECT_EQ(result.code, 2) << "run " << run << ": " << result.output;
    }
}

// A valid deployment with one part replaced.
std::string Edited(const std::string& from, const std::string& to) {
    std::string text = DeploymentJson("https://127.0.0.1:9");
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const std::string kPlainService = Edited("\"geoIp\": \"https://", "\"geoIp\": \"http://");
const std::string kNoBrandSite = Edited("\"brandSite\": \"https://www.brand.example\",", "");
const std::string kPortTooHigh = Edited("\"port\": 0", "\"port\": 70000");

INSTANTIATE_TEST_SUITE_P(
    Content, BadInput,
    ::testing::Values(
        BadCase{"DanglingCanvas", "dangling_canvas.json", nullptr, nullptr,
                "dangling_canvas\\.json: /objects/1/components/0/canvases/1: .*/UICanvass"},
        BadCase{"ConfigNotJson", "app_start.json", "{\"links\": ", nullptr,
                "deployment\\.json: not valid JSON"},
        BadCase{"ConfigPlainHttpService", "app_start.json", kPlainService.c_str(), nullptr,
                "deployment\\.json: services\\.geoIp: .*must use https"},
        BadCase{"ConfigMissingLink", "app_start.json", kNoBrandSite.c_str(), nullptr,
                "deployment\\.json: links\\.brandSite: missing"},
        BadCase{"ConfigPortOutOfRange", "app_start.json", kPortTooHigh.c_str(), nullptr,
                "deployment\\.json: push\\.port: expected an integer from 0 to 65535"},
        BadCase{"CaFileWithoutCertificate", "app_start.json", nullptr, "not a certificate\n",
                "--ca-file: .*ca\\.pem: holds no PEM certificate"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::e2e
