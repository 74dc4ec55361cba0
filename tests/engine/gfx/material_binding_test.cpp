// Clips animating material values of a renderer: floats and parts of colours and vectors go to
// the renderer's own instance, the shared material stays as authored, and properties that do
// not fit are refused when the clip binds.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/anim/animation_assets.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Serves controller and clip JSON from a map in memory and gives two renderers the same material.
// Only one of them is animated, so a write that reached the shared material would also show on the
// other.
class MaterialBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reader captures this fixture, so it must be removed in TearDown before the fixture
        // is destroyed.
        AnimationAssets::SetReader([this](std::string_view path) -> std::optional<std::string> {
            auto it = files_.find(std::string(path));
            if (it == files_.end()) return std::nullopt;
            return it->second;
        });
        // The material has no shader, since these tests only store and read values by name and
        // draw nothing.
        shared_ = std::make_shared<Material>(nullptr);
        shared_->SetName("Label");
        shared_->SetColor("_Color", Color{1, 1, 1, 1});
        // Four different components, so a write to the wrong part cannot go unnoticed.
        shared_->SetVector("_Offset", Vec4{5, 6, 7, 8});
        shared_->SetFloat("_Cutoff", 0.9f);
        for (SceneObject** o : {&animated_, &other_}) {
            *o = world_.CreateObject(o == &animated_ ? "Animated" : "Other");
            (*o)->AddComponent<MeshFilter>();
            (*o)->AddComponent<MeshRenderer>()->SetSharedMaterial(shared_);
        }
    }
    void TearDown() override { AnimationAssets::Reset(); }

    // Plays a one-state controller whose clip drives `properties` from 0 to 1, up to time `t`.
    Animator* Play(std::initializer_list<std::string> properties, float t) {
        // The keys run from value 0 at time 0 to value 1 at time 1, so the value expected at time
        // t is t itself.
        std::string curves;
        for (const std::string& p : properties) {
            if (!curves.empty()) curves += ",";
            curves += R"({"component": "MeshRenderer", "property": ")" + p +
                      R"(", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]})";
        }
        // Both files have to be in the map before the animator is given the controller path and
        // starts asking for them.
        files_["c/fade_clip"] = R"({"name": "Fade", "length": 1, "curves": [)" + curves + "]}";
        files_["c/fade"] = R"({"layers": [{"defaultState": "On",
            "states": [{"name": "On", "clip": "c/fade_clip"}]}]})";
        auto* animator = animated_->AddComponent<Animator>();
        animator->SetControllerPath("c/fade");
        // The step of zero starts the default state at time 0, so the next step brings the clip to
        // exactly t.
        animator->Advance(0.0f);
        animator->Advance(t);
        return animator;
    }
    // Returns whatever material the renderer holds now: the shared one until an animation writes
    // to it, its own instance afterwards.
    const Material& Drawn(SceneObject* o) {
        return *o->GetComponent<MeshRenderer>()->sharedMaterials().at(0);
    }

    World world_;
    std::map<std::string, std::string> files_;
    std::shared_ptr<Material> shared_;
    SceneObject* animated_ = nullptr;
    SceneObject* other_ = nullptr;
};

TEST_F(MaterialBindingTest, FloatsAndPartsGoToTheRenderersOwnInstance) {
    ScopedLogCapture log;
    // One part of a colour, one part of a vector and a plain float cover the three kinds of
    // target. The value 0.25 is exact in binary, so the colour and vector can be compared with ==.
    Play({"material._Color.a", "material._Offset.y", "material._Cutoff"}, 0.25f);
    const Material& own = Drawn(animated_);
    ASSERT_NE(&own, shared_.get()) << "the animated renderer draws with its own instance";
    EXPECT_EQ(own.GetColor("_Color"), (Color{1, 1, 1, 0.25f}));
    EXPECT_EQ(own.GetVector("_Offset"), (Vec4{5, 0.25f, 7, 8}));
    EXPECT_FLOAT_EQ(own.GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(shared_->GetColor("_Color"), (Color{1, 1, 1, 1})) << "the shared one is untouched";
    EXPECT_FLOAT_EQ(shared_->GetFloat("_Cutoff"), 0.9f);
    EXPECT_EQ(&Drawn(other_), shared_.get()) << "and so is the other renderer using it";
    EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0u);
}

// The name becomes the test's name; the property is both what the clip animates and the text that
// the log must contain.
struct RefusedCase {
    const char* name;
    const char* property;
};

class RefusedMaterialValue : public MaterialBindingTest,
                             public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedMaterialValue, IsReportedAndWritesNothing) {
    ScopedLogCapture log;
    Play({GetParam().property}, 0.5f);
    // Either severity will do, but the message has to name the property so that the bad curve can
    // be found.
    EXPECT_GE(log.Count(LogType::Warning, GetParam().property) +
                  log.Count(LogType::Error, GetParam().property),
              1u);
    // At time 0.5 the clip's value is 0.5, which differs from each authored number, so a stray
    // write to the shared material would be seen.
    EXPECT_EQ(shared_->GetColor("_Color"), (Color{1, 1, 1, 1}));
    EXPECT_EQ(shared_->GetVector("_Offset"), (Vec4{5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(shared_->GetFloat("_Cutoff"), 0.9f);
}

// The four cases are a colour given no part, a float given one, a part letter that a vector lacks,
// and a prefix with nothing after it.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedMaterialValue,
                         ::testing::Values(RefusedCase{"WholeColourFromOneValue",
                                                       "material._Color"},
                                           RefusedCase{"PartOfAFloat", "material._Cutoff.x"},
                                           RefusedCase{"UnknownPart", "material._Offset.q"},
                                           RefusedCase{"NoName", "material."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
