#pragma once
// Shared set-up of the end-to-end tests: a fresh data folder per test, the app scene, deployment
// files written for the test, stored flags, the queued analytics events as `korvel analytics
// dump` prints them, and the colour at the centre of a screenshot.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::e2e {

// The app scene: pages in "UICanvas", each filling the screen with its own colour.
std::filesystem::path AppScene();
// Source folder of the test scenes.
std::filesystem::path SceneFolder();

// Full-screen colours of the pages in the app scene.
enum class Shown { AgeGate, ScanOverlay, Menu, Walkthrough, NoCamera, Unknown };
const char* ShownName(Shown shown);

// One queued analytics event.
struct Event {
    std::string name;
    std::optional<std::map<std::string, std::string>> properties;
    std::string distinctId;
};

// Deployment settings whose services all live at `serviceBase` and whose push endpoint takes a
// free port.
std::string DeploymentJson(const std::string& serviceBase);

class E2eTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Writes `text` to `name` in the test's scratch folder (beside the data folder); its path.
    std::filesystem::path WriteScratch(const std::string& name, const std::string& text);
    // Stores the age-gate flag as the app does (the integer 1 under "ageCheck").
    void StoreAgeCheck();
    // The queued events of the data folder, oldest first (fails the test when the dump fails).
    std::vector<Event> Events();
    // The queued events named `name`.
    std::vector<Event> Events(const std::string& name);
    // Which page fills the centre of the screenshot `png`.
    static Shown CentreOf(const std::filesystem::path& png);

    std::filesystem::path scratch;  // per test, emptied at the start
    std::filesystem::path dataDir;  // scratch / "data"
};

}  // namespace korvel::e2e
