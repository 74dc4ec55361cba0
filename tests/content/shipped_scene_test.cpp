// The shipped scene (content/scenes/korvel.json) and its animation assets, checked through the
// korvel executable so that the modules, types and assets are exactly those the app runs with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Root of the content paths below. The logs and the app's data folder go under KORVEL_BINARY_DIR
// instead.
const fs::path kSource = KORVEL_SOURCE_DIR;
const fs::path kScene = kSource / "content/scenes/korvel.json";

struct RunResult {
    // Stays outside the 0 to 255 of real exit codes, so it can only mean that the command did not
    // exit normally.
    int code = -1;
    std::string output;
};

// Runs korvel with `args` (quoted for the shell), its output to a file, for at most 120 s (under
// a cross build's emulator 280 s, inside the test's own 300 s limit).
RunResult Korvel(const std::string& args, const std::string& tag) {
    // The tag names the log: "run" gives shipped_content_run.log. A repeated tag overwrites the
    // earlier log, which does no harm in a sequence of calls because each log is read before this
    // function returns.
    const fs::path out = fs::path(KORVEL_BINARY_DIR) / ("shipped_content_" + tag + ".log");
    const std::string emulator = KORVEL_EXE_EMULATOR;
    // Single quotes let the paths contain spaces, but not a single quote. The emulator is quoted
    // as one word, so it can be a program path without arguments. The redirection of stderr comes
    // after that of stdout; the other way round, error messages would miss the log.
    const std::string cmd =
        (emulator.empty() ? "timeout 120 " : "timeout 280 '" + emulator + "' ") + "'" +
        std::string(KORVEL_EXE) + "' " + args + " > '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    RunResult r;
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256
    // and is unpacked to 1 here. When the time limit strikes, `timeout` itself exits with 124, so
    // a hang shows up as that code.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

nlohmann::json LoadScene() {
    std::ifstream in(kScene);
    // A missing or malformed file makes parse throw, which GoogleTest reports as a failure of the
    // calling test.
    return nlohmann::json::parse(in);
}

// The object at a "/" path from the scene's roots, or null.
const nlohmann::json* Find(const nlohmann::json& scene, const std::string& path) {
    // The const operator[] does not add a missing key, so the scene must have "objects". The
    // returned pointer refers into `scene` and is valid only as long as the caller keeps that
    // alive.
    const nlohmann::json* list = &scene["objects"];
    const nlohmann::json* found = nullptr;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Each part searches one level. For "UICanvas/Backdrop" the first turn finds UICanvas
        // among the roots and moves `list` to its children, and the second finds Backdrop there.
        // An empty path has no parts and gives null.
        found = nullptr;
        if (!list || !list->is_array()) return nullptr;
        for (const auto& o : *list)
            if (o.value("name", "") == part) {
                // Among siblings of the same name the first one counts.
                found = &o;
                break;
            }
        if (!found) return nullptr;
        // An object without children is fine as the last part of a path; if another part follows,
        // the null list ends the search at the next turn.
        list = found->contains("children") ? &(*found)["children"] : nullptr;
    }
    return found;
}

// Compares the whole type name, so a KorvelTrackerHelper does not count as a TrackerHelper.
bool HasComponent(const nlohmann::json& object, const std::string& type) {
    if (!object.contains("components")) return false;
    for (const auto& c : object["components"])
        if (c.value("type", "") == type) return true;
    return false;
}

// Gathers string values at any depth, whatever field they sit in, so the caller need not know
// which component fields name assets. Iterating over an object yields its values, so keys are not
// collected, and the set drops duplicates.
void CollectStrings(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_string())
        out.insert(j.get<std::string>());
    else if (j.is_array() || j.is_object())
        for (const auto& v : j) CollectStrings(v, out);
}

TEST(ShippedScene, LoadsAndRunsHeadless) {
    const fs::path data = fs::path(KORVEL_BINARY_DIR) / "shipped_content_data";
    // Starts each run with an empty data folder, so nothing saved by an earlier run can affect the
    // result. A folder that does not exist yet is no error.
    fs::remove_all(data);
    const RunResult r =
        Korvel("run --scene '" + kScene.string() + "' --headless --frames 30 --data-dir '" +
                   data.string() + "' --log-level error",
               "run");
    EXPECT_EQ(r.code, 0) << r.output;
    // Looked for apart from the exit code, so a logged fault fails the test even when the run ends
    // with 0. These are fragments of the app's messages: if the wording changes there, it must
    // change here too, or the fault passes unnoticed.
    for (const char* fault : {"unknown type", "cannot load asset", "no texture asset",
                              "unknown mesh", "no material asset", "no font file"})
        EXPECT_EQ(r.output.find(fault), std::string::npos) << fault << "\n" << r.output;
}

TEST(ShippedScene, EveryAnimationAssetPassesTheCheck) {
    std::set<std::string> referenced;
    CollectStrings(LoadScene(), referenced);
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "content/anim/korvel")) {
        if (e.path().extension() != ".json") continue;
        // Each asset gets a process and a time limit of its own, and the file's stem in the tag
        // keeps the logs apart.
        const RunResult r =
            Korvel("anim check '" + e.path().string() + "'", "anim_" + e.path().stem().string());
        EXPECT_EQ(r.code, 0) << e.path() << "\n" << r.output;
        ++checked;
    }
    // Without this, a folder holding no .json files would pass with nothing checked.
    EXPECT_GT(checked, 0);
    // Every controller the scene names is one of the checked assets.
    for (const auto& s : referenced)
        if (s.rfind("anim/", 0) == 0) {
            // Scene names leave out the content folder and the extension: "anim/korvel/x" stands
            // for content/anim/korvel/x.json. Only the file's existence is tested here.
            EXPECT_TRUE(fs::exists(kSource / "content" / (s + ".json"))) << s;
        }
}

// Objects the app's code finds by name or path, with the component it looks for there.
struct Named {
    const char* path;
    const char* component;  // empty: only the object
};

TEST(ShippedScene, ObjectsSitWhereTheCodeFindsThem) {
    const nlohmann::json scene = LoadScene();
    // An object that needs two components is listed twice, as Experience is. Moving or renaming an
    // object in the scene means changing its path here and in the code that looks it up.
    const Named kNamed[] = {
        {"UICanvas", "Canvas"},
        {"UICanvas/Backdrop", "UIFader"},
        {"UICanvas/AgeGatePage", "AgeGatePage"},
        {"UICanvas/AgeGatePage/Title", "Text"},
        {"UICanvas/AgeGatePage/AgeInput/Month", "MobileTextInput"},
        {"UICanvas/AgeGatePage/AgeInput/Day", "MobileTextInput"},
        {"UICanvas/AgeGatePage/AgeInput/Year", "MobileTextInput"},
        {"UICanvas/AgeGatePage/Sorry/Instructions", "Text"},
        {"UICanvas/AgeGatePage/Error/Instructions", "Text"},
        {"UICanvas/ScanOverlay", "ScanOverlay"},
        {"UICanvas/ScanOverlay/TargetUI", "UIFader"},
        {"UICanvas/ScanOverlay/HelperText", ""},
        {"UICanvas/ScanOverlay/PopupText", ""},
        {"UICanvas/ScanOverlay/MenuButton", "Button"},
        {"UICanvas/ScanOverlay/InfoButton", "Button"},
        {"UICanvas/MenuPage/Header/CloseButton", "Button"},
        {"UICanvas/MenuPage/ScanLabel", "Button"},
        {"UICanvas/MenuPage/ExploreWines", "Button"},
        {"UICanvas/MenuPage/WhereToBuy", "Button"},
        {"UICanvas/MenuPage/CouponOffers", "Button"},
        {"UICanvas/MenuPage/HolidayTips", "Button"},
        {"UICanvas/MenuPage/ShareButton", "Button"},
        {"UICanvas/MenuPage/Social", "Button"},
        {"UICanvas/MenuPage/Instagram", "Button"},
        {"UICanvas/AboutPage/BackButton", "Button"},
        {"UICanvas/AboutPage/MenuButton", "Button"},
        {"UICanvas/AboutPage/DragCropped/DragPanel", "UIDrag"},
        {"UICanvas/AboutPage/DragCropped/DragPanel/ScanLabel", "Button"},
        {"UICanvas/AboutPage/DragCropped/DragPanel/ContactButton", "Button"},
        {"UICanvas/AboutPage/ScrollBar", "Scrollbar"},
        {"UICanvas/WalkthroughPage/SkipButton", "Button"},
        {"UICanvas/WalkthroughPage/WebsiteLink", "Button"},
        {"UICanvas/EndPage/CloseButton", "Button"},
        {"UICanvas/EndPage/WebsiteButton", "Button"},
        {"UICanvas/OfficialRulesPage/CloseButton", "Button"},
        {"UICanvas/NoCameraDialog/Image/CloseButton", "Button"},
        {"UICanvas/InfoPopup/Panel/CloseButton", "Button"},
        {"UICanvas/NotificationPopup/CloseButton", "Button"},
        {"UICanvas/SolvanePage/BackButton", "Button"},
        {"UICanvas/SolvanePage/Form/SubmitButton", "Button"},
        {"UICanvas/SolvanePage/Form/Name/InputField", "InputField"},
        {"UICanvas/SolvanePage/Form/Email/InputField", "InputField"},
        {"UICanvas/SolvanePage/Form/PhoneNumber/InputField", "InputField"},
        {"UICanvas/SolvanePage/Form/Age/InputField", "InputField"},
        {"UICanvas/SolvanePage/Form/Gender/Dropdown", "UIDropdown"},
        {"UICanvas/SolvanePage/Form/Rules/Toggle", "Toggle"},
        {"UICanvas/SolvanePage/Form/Promotions/Toggle", "Toggle"},
        {"UICanvas/SolvanePage/Form/Error", ""},
        {"UICanvas/SolvanePage/Form/Description", ""},
        {"UICanvas/SolvanePage/Completed", ""},
        {"UICanvas/Flash", "CameraFlash"},
        {"ARCamera", "ArCameraHelper"},
        {"Smoothing", "TrackerSmoother"},
        {"Experience", "KorvelAnimHelper"},
        {"Experience", "KorvelObjectHandler"},
        {"Experience/Intro", "AnimAudioHelper"},
        {"Experience/Intro/Model/VideoPlayer", "MediaPlayer"},
        {"Experience/Intro/Model/Playlist", "MovieHelperSplash"},
        {"Experience/GGB", "AnimAudioHelper"},
        {"Experience/Camp", "AnimAudioHelper"},
        {"Experience/Camp/Model/Particles", "ParticleSystem"},
        {"Experience/Sunflower", "AnimAudioHelper"},
        {"Experience/Lake", "AnimAudioHelper"},
        {"Experience/Lake/Model/Ripples", "RippleGenerator"},
        {"Experience/Lake/Model/Ripples/RippleBowGoal", "MeshRenderer"},
        {"Lights", "LightHelper"},
        {"Ambient", "AmbientNoiseHelper"},
        {"Flip/FlipUp", "AudioSource"},
        {"Flip/FlipDown", "AudioSource"},
        {"MapCanvas", "MapHelper"},
        {"MapCanvas/First", "Button"},
        {"MapCanvas/Second", "Button"},
        {"MapCanvas/Third", "Button"},
        {"MapCanvas/Fourth", "Button"},
        {"MapCanvas/CardOnMap_mesh/NorthernCalifornia_card", "Animator"},
        {"MapCanvas/CardOnMap_mesh/RockyMountains_card", "Animator"},
        {"MapCanvas/CardOnMap_mesh/KansasPlains_card", "Animator"},
        {"MapCanvas/CardOnMap_mesh/ChesapeakeBay_card", "Animator"},
        {"PlaceCanvas/Popups", "PopupHelper"},
        {"PlaceCanvas/Popups/GGBMask/Page0", ""},
        {"PlaceCanvas/Popups/CampMask/Page1", ""},
        {"PlaceCanvas/Popups/SunflowerMask/Page0", ""},
        {"PlaceCanvas/Popups/LakeMask/Page1", ""},
        {"PlaceCanvas/Popups/Swipe/BackButton", "UIFader"},
        {"PlaceCanvas/Popups/Swipe/ForwardButton", "UIFader"},
        {"PlaceCanvas/BackButton", "UIFader"},
        {"PlaceCanvas/PopupButton", "UIFader"},
    };
    // Every full label has its handler, content anchor first and depth mask; every small label its
    // switcher.
    for (const char* full :
         {"quenrow-red-full", "cabernet-sauvignon-full", "petite-sirah-full", "pinot-grigio",
          "merlot-full", "pinot-noir-full", "chardonnay-full", "sauvignon-blanc"}) {
        // Not every name in this list ends in "-full": pinot-grigio and sauvignon-blanc have no
        // suffix, and they are absent from the small labels below.
        const nlohmann::json* t = Find(scene, std::string("Target_") + full);
        // ASSERT ends the test at the first missing object, because the next lines dereference the
        // pointer. A missing component only records a failure, and the checks go on.
        ASSERT_NE(t, nullptr) << full;
        EXPECT_TRUE(HasComponent(*t, "TrackerHelper")) << full;
        // Tests the position, not just the presence: Content as the second child fails. DepthMask
        // may stand anywhere among the children.
        EXPECT_EQ((*t)["children"][0].value("name", ""), "Content") << full;
        EXPECT_NE(Find(scene, std::string("Target_") + full + "/DepthMask"), nullptr) << full;
    }
    for (const char* small : {"cabernet-sauvignon", "merlot", "petite-sirah", "pinot-noir",
                              "quenrow-red", "chardonnay"}) {
        // Find compares whole names, so Target_merlot cannot be mistaken for Target_merlot-full.
        const nlohmann::json* t = Find(scene, std::string("Target_") + small);
        ASSERT_NE(t, nullptr) << small;
        EXPECT_TRUE(HasComponent(*t, "KorvelTrackerHelper")) << small;
    }
    for (const auto& n : kNamed) {
        const nlohmann::json* o = Find(scene, n.path);
        ASSERT_NE(o, nullptr) << n.path;
        // An empty component string starts with the terminating zero, so for those entries finding
        // the object is enough.
        if (*n.component) {
            EXPECT_TRUE(HasComponent(*o, n.component)) << n.path << " has no " << n.component;
        }
    }
    // The page after the age gate in sibling order is the one a pass opens: the scan overlay.
    const auto& pages = (*Find(scene, "UICanvas"))["children"];
    // Comparing i + 1 with the size keeps the neighbour in range and avoids the unsigned wrap that
    // size() - 1 would give for an empty list. With three pages, i takes 0 and 1.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
        if (pages[i].value("name", "") == "AgeGatePage") {
            // A new page placed between these two fails here, although every path above would
            // still be found.
            EXPECT_EQ(pages[i + 1].value("name", ""), "ScanOverlay");
        }
}

}  // namespace
