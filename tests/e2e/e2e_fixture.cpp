/*
 * Prepares the files a korvel run needs and reads back what it left behind, for the end-to-end
 * tests. SetUp gives each test an emptied scratch folder; a test then writes its deployment file,
 * may store the age flag, and runs the executable on dataDir. Afterwards Events reads the
 * analytics queue through the executable's own dump command, and CentreOf turns a screenshot into
 * the page it shows. Run and test share state only through files in these folders.
 */
#include "tests/e2e/e2e_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/gfx/image.h"
#include "tests/e2e/process.h"

namespace korvel::e2e {

namespace fs = std::filesystem;

fs::path SceneFolder() {
    return fs::path(KORVEL_SOURCE_DIR) / "tests" / "e2e" / "scenes";
}
fs::path AppScene() {
    return SceneFolder() / "app_start.json";
}

const char* ShownName(Shown shown) {
    switch (shown) {
        case Shown::AgeGate:
            return "AgeGate";
        case Shown::ScanOverlay:
            return "ScanOverlay";
        case Shown::Menu:
            return "Menu";
        case Shown::Walkthrough:
            return "Walkthrough";
        case Shown::NoCamera:
            return "NoCamera";
        case Shown::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

// bad_input_test.cpp edits this text by exact substring, such as "port": 0 or the brandSite entry
// with its trailing comma. Key order (hence ordered_json) and the spacing of dump(2) therefore
// matter: if a substring no longer matches, the edit silently leaves the document valid. It is
// also called while that file's globals are initialised, before main.
std::string DeploymentJson(const std::string& serviceBase) {
    nlohmann::ordered_json doc = {{"links",
                                   {{"brandSite", "https://www.brand.example"},
                                    {"brandSiteHost", "www.brand.example"},
                                    {"retailerLocator", "https://find.brand.example"},
                                    {"retailerLocatorHost", "find.brand.example"},
                                    {"couponSite", "https://www.offers.example"},
                                    {"couponDomain", "offers.example"},
                                    {"contactSite", "https://www.owner.example"},
                                    {"socialNetworkName", "Social"},
                                    {"socialNetworkPage", "https://social.example/brand"},
                                    {"instagramPage", "https://www.instagram.com/brand"}}},
                                  {"services",
                                   {{"ipEcho", serviceBase},
                                    {"geoIp", serviceBase},
                                    {"formCollection", serviceBase + "/form"},
                                    {"analyticsEndpoint", ""},
                                    {"analyticsToken", ""}}},
                                  {"push", {{"port", 0}}}};
    return doc.dump(2);
}

void E2eTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names, which would nest folders:
    // Flags/StartUpRun.FirstPageAndStartUpEvents/EmptyDataFolder becomes one folder with
    // underscores in their place.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    scratch = fs::path(KORVEL_BINARY_DIR) / "test-data" / "e2e" / name;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch);
    // Only the path is set; the folder is not created, so a run can start without a data folder.
    // StoreAgeCheck creates it when needed.
    dataDir = scratch / "data";
}

fs::path E2eTest::WriteScratch(const std::string& name, const std::string& text) {
    const fs::path path = scratch / name;
    // The temporary stream is closed before the path is returned, so a process started next reads
    // the whole text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Replaces the whole prefs.json, so it belongs before a run or between two runs, as in
// SecondStart.
void E2eTest::StoreAgeCheck() {
    fs::create_directories(dataDir);
    std::ofstream(dataDir / "prefs.json", std::ios::binary) << R"({"ageCheck": 1})";
}

// Starts a new process on each call and returns the events in the order dumped, which tests
// compare directly. An unreadable line fails the test but the remaining lines are still collected.
std::vector<Event> E2eTest::Events() {
    const RunResult dump = RunKorvel({"analytics", "dump", "--data-dir", dataDir.string()});
    EXPECT_EQ(dump.code, 0) << dump.output;
    std::vector<Event> events;
    std::istringstream lines(dump.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '{') continue;  // the summary line
        const auto doc = nlohmann::json::parse(line, nullptr, false);
        if (doc.is_discarded()) {
            ADD_FAILURE() << "unreadable dump line: " << line;
            continue;
        }
        Event e;
        e.name = doc.value("event", "");
        e.distinctId = doc.value("distinct_id", "");
        if (doc.contains("properties")) {
            // Set even for an empty object, so a test can tell an event without properties from
            // one whose properties are empty.
            e.properties.emplace();
            for (const auto& [k, v] : doc["properties"].items())
                (*e.properties)[k] = v.get<std::string>();
        }
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<Event> E2eTest::Events(const std::string& name) {
    std::vector<Event> named;
    for (Event& e : Events())
        if (e.name == name) named.push_back(std::move(e));
    return named;
}

// Classifies the page by the colour of the single pixel at the image's centre, (360, 640) in a 720
// by 1280 screenshot.
Shown E2eTest::CentreOf(const fs::path& png) {
    engine::Image image;
    std::string error;
    if (!engine::LoadImageFile(png.string(), image, error)) {
        ADD_FAILURE() << png << ": " << error;
        return Shown::Unknown;
    }
    const std::uint8_t* p = image.At(image.width / 2, image.height / 2);
    // Values from 55 to 200 count as neither on nor off, so a blended colour gives Unknown rather
    // than the nearest page. For example (230, 20, 240) is NoCamera, while (230, 120, 240) matches
    // nothing.
    const auto on = [](std::uint8_t v) { return v > 200; };
    const auto off = [](std::uint8_t v) { return v < 55; };
    struct Swatch {
        Shown shown;
        bool r, g, b;
    };
    // Each on/off pattern must stay unique, as the first match wins. Black, white and cyan are not
    // in the table and give Unknown.
    constexpr std::array<Swatch, 5> kSwatches{{{Shown::AgeGate, true, false, false},
                                               {Shown::ScanOverlay, false, true, false},
                                               {Shown::Menu, false, false, true},
                                               {Shown::Walkthrough, true, true, false},
                                               {Shown::NoCamera, true, false, true}}};
    for (const Swatch& s : kSwatches) {
        const bool match = (s.r ? on(p[0]) : off(p[0])) && (s.g ? on(p[1]) : off(p[1])) &&
                           (s.b ? on(p[2]) : off(p[2]));
        if (match) return s.shown;
    }
    return Shown::Unknown;
}

}  // namespace korvel::e2e
