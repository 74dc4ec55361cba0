#pragma once
// A scenario file of `korvel scenario`: one step per line, read and checked whole before the run
// starts (content/scenarios/README.md describes the format). Parsing checks the words; checking
// against the built scene then checks every object path and page name, so that a scenario with
// an unknown step, path or condition is refused with its line number before anything runs.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/key.h"
#include "engine/math/vec.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace korvel::cli {

// What a wait or an expectation looks at.
struct Condition {
    enum class Kind { Page, Event, Events, Active, Inactive, Log, Opened, Value, Colour, Onscreen };
    Kind kind = Kind::Page;
    std::string arg;   // page name, event name, object path, log text, address or PATH:Type.field
    std::string text;  // Value: the expected value as text ("true", "3", "(1000, 1000, 1000)")
    int count = 0;     // Events: how many
    std::array<std::uint8_t, 3> rgb{};  // Colour: expected mean colour
    int tolerance = 24;                 // Colour: largest difference per channel
};

struct ScenarioStep {
    enum class Kind { Tap, Back, Key, Type, Push, Camera, Wait, WaitFor, Expect, Screenshot };
    Kind kind = Kind::Wait;
    int line = 0;
    std::string source;  // the line as written, for messages and the timeline
    std::string path;    // Tap: object path (empty: `point`)
    std::string link;    // Tap: the text of a link of the object's rich-text link button
    engine::Vec2 point;  // Tap: screen point, pixels from the bottom left
    engine::Key key = engine::Key::None;
    std::string text;  // Type: the text; Camera: the source; Screenshot: the step name
    std::string pushId;
    std::string pushTitle, pushBody;
    bool hasNotification = false;
    std::vector<std::pair<std::string, std::string>> pushData;
    double seconds = 0;  // Wait: how long; WaitFor: the time-out
    Condition condition;
};

struct Scenario {
    std::filesystem::path file;
    std::string scene;   // `scene` line: a file (relative to the scenario) or a resource path
    std::string camera;  // `camera` line before the first step: the source the run starts with
    std::string size;    // `size WIDTHxHEIGHT` line: the screen of the run (empty: the default)
    std::vector<ScenarioStep> steps;
};

// Default time-out of a wait on a condition.
inline constexpr double kDefaultWaitSeconds = 10;

// The object at `path`, active or not: "/A/B" from a root, or a bare name found anywhere (the
// first in scene order). Null when none.
engine::SceneObject* FindScenarioObject(const engine::World& world, const std::string& path);

// The text of a scene value "PATH:Type.field" (a registered field of the object's first
// component of that type, or "enabled"), as the state probe writes it; false when it names
// nothing.
bool ReadSceneValue(const engine::World& world, const std::string& watch, std::string& out);

// The plain text of each link of a rich-text link button's text, in link order (markup removed).
std::vector<std::string> LinkTexts(const std::string& richText);

// Reads a scenario file; false with `error` set to "FILE:LINE: what is wrong".
bool ParseScenario(const std::filesystem::path& file, Scenario& out, std::string& error);
// The same from text (`file` names it in messages).
bool ParseScenarioText(const std::string& text, const std::filesystem::path& file, Scenario& out,
                       std::string& error);
// Checks every object path and page name against the built (not yet started) scene; false with
// `error` set to "FILE:LINE: what is wrong" for the first one that the scene lacks.
bool CheckScenarioAgainstScene(const Scenario& scenario, const engine::World& world,
                               std::string& error);

}  // namespace korvel::cli
