// The shipped format examples pass the check, and its listing shows states, transitions and events.
#include "engine/anim/asset_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/anim/animation_assets.h"

namespace engine {
namespace {

// Runs the asset check on example files from the source tree and compares its text listing and
// error messages with fixed lines. ReadExample returns a file's whole text, which goes to
// CheckAnimationAsset with a display name that then heads any error. A file that cannot be opened
// yields empty text, so the failure shows up in the check's assertion and not here.
std::string ReadExample(const std::string& name) {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/content/anim/examples/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AssetReport, ControllerListingNamesStatesTransitionsAndEvents) {
    // The listing prints the length of each referenced clip, so the check loads those clips too;
    // start without assets from other tests.
    AnimationAssets::Reset();
    std::string listing, error;
    ASSERT_TRUE(CheckAnimationAsset(ReadExample("card.json"), "card.json", listing, error))
        << error;
    // Each line is searched for on its own, with indentation and line end, so the order of lines
    // is not tested.
    for (const char* line :
         {"  Start (trigger)\n", "  SeenIntro (bool, default false)\n",
          "layer Base (default state Idle)\n", "    Reveal: clip anim/examples/reveal (2.000 s)\n",
          "      event 1.500 s  ShowPopup(int 0)\n",
          "    Pulse: clip anim/examples/pulse (1.000 s, loop)\n",
          "    Idle -> Reveal when Start\n", "    Reveal -> Pulse when exit time 1\n",
          "    any state -> Idle when Reset (not to itself)\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
}

TEST(AssetReport, ClipListingAndRefusals) {
    std::string listing, error;
    ASSERT_TRUE(CheckAnimationAsset(ReadExample("pulse.json"), "pulse.json", listing, error));
    EXPECT_NE(listing.find("  Glow SceneObject.active: 2 keys\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  0.500 s  NextAnim(none)\n"), std::string::npos) << listing;
    // Valid JSON, but the kind of asset is told by its "layers" or "length" key and this has
    // neither.
    EXPECT_FALSE(CheckAnimationAsset(R"({"states": []})", "x.json", listing, error));
    EXPECT_EQ(error, "x.json: /: neither a controller (\"layers\") nor a clip (\"length\")");
    EXPECT_FALSE(CheckAnimationAsset("[1, 2", "y.json", listing, error));
    EXPECT_EQ(error, "y.json: /: not valid JSON");
}

}  // namespace
}  // namespace engine
