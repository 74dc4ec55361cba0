// DynamicDataSetLoader: loading on the engine's started notification, dressing the targets it
// created (numbered names, the stock handlers, the augmentation copy at scale 0.005), and a data
// set that does not load.
#include "korvel/tracking/dynamic_data_set_loader.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gfx/mesh_renderer.h"
#include "platform/ar/components/stock_handlers.h"
#include "tests/korvel/tracking/tracking_fixture.h"

namespace korvel {
namespace {

namespace ar = platform::ar;
using engine::LogType;

// Adds loader components to a test world, starts the AR engine and compares the tracker's data
// sets and the target objects with what a load should leave behind. The order of the two steps
// decides when the load happens: a loader already registered loads during StartEngine, one added
// later loads in the following world steps. TargetObjects reads the engine's target list and
// ActiveNames the active sets, so the tests see results through the engine and not through the
// loader.
class DynamicDataSetLoaderTest : public testing::TrackingTest {
  protected:
    // Each call makes its own object, so a test can have two loaders side by side. A null
    // augmentation is allowed and leaves the targets without a child.
    DynamicDataSetLoader* MakeLoader(const std::string& name, engine::SceneObject* augmentation) {
        auto* loader = world.CreateObject("Loader")->AddComponent<DynamicDataSetLoader>();
        loader->dataSetName = name;
        loader->augmentationObject = augmentation;
        return loader;
    }
    // An inactive augmentation object with a renderer, as a scene keeps its template.
    engine::SceneObject* MakeAugmentation() {
        engine::SceneObject* a = world.CreateObject("Wine");
        world.CreateObject("Bottle", &a->transform())->AddComponent<engine::MeshRenderer>();
        // A scale of 3 differs from both 1 and 0.005, so a copy that merely kept the template's
        // scale would be noticed.
        a->transform().SetLocalScale({3, 3, 3});
        a->SetActive(false);
        return a;
    }
    // Keeps the order of the engine's list, so index i here and in ImageTargets() is the same
    // target. The pointers are borrowed from the world.
    std::vector<engine::SceneObject*> TargetObjects() {
        std::vector<engine::SceneObject*> out;
        for (auto* t : ar::ArEngine::ImageTargets()) out.push_back(&t->sceneObject());
        return out;
    }
};

TEST_F(DynamicDataSetLoaderTest, LoadsOnStartAndDressesEachNewTarget) {
    engine::SceneObject* augmentation = MakeAugmentation();
    MakeLoader("Korvel-AR", augmentation);
    world.Step();  // the loader registers before its first frame
    EXPECT_TRUE(ar::ArEngine::ImageTargets().empty());
    StartEngine();

    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Korvel-AR"});
    EXPECT_TRUE(ar::ArEngine::Tracker().IsActive());
    const auto objects = TargetObjects();
    // With a single target the numbering past 1 would go unchecked.
    ASSERT_GE(objects.size(), 2u);
    // Numbers are one-based and follow the list: i = 0 expects the prefix "1:", i = 1 expects
    // "2:".
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto* target = ar::ArEngine::ImageTargets()[i];
        EXPECT_EQ(objects[i]->name(),
                  std::to_string(i + 1) + ":DynamicImageTarget-" + target->targetName);
        EXPECT_NE(objects[i]->GetComponent<ar::TargetFoundLostHandler>(), nullptr);
        EXPECT_NE(objects[i]->GetComponent<ar::TargetPlaceholderOff>(), nullptr);
        // Has to be an ASSERT, as GetChild(0) below needs the child to exist.
        ASSERT_EQ(objects[i]->transform().childCount(), 1);
        const engine::Transform* copy = objects[i]->transform().GetChild(0);
        EXPECT_EQ(copy->sceneObject().name(), "Wine");
        EXPECT_TRUE(copy->sceneObject().activeSelf());
        EXPECT_EQ(copy->localPosition(), (engine::Vec3{0, 0, 0}));
        EXPECT_EQ(copy->localRotation(), engine::Quat::Identity());
        // The scale is assigned, not multiplied into the template's: 3 * 0.005 would give 0.015.
        EXPECT_EQ(copy->localScale(), (engine::Vec3{0.005f, 0.005f, 0.005f}));
    }
    // The template itself stays where it was.
    EXPECT_FALSE(augmentation->activeSelf());
    EXPECT_EQ(augmentation->transform().parent(), nullptr);
}

TEST_F(DynamicDataSetLoaderTest, CounterStartsAgainAtEveryLoadAndNamedTargetsAreLeftAlone) {
    MakeLoader("Korvel-AR", nullptr);
    world.Step();
    StartEngine();
    // Counted instead of written as a number, so the test doesn't depend on how many targets the
    // first set holds.
    const std::size_t first = TargetObjects().size();
    ASSERT_GE(first, 1u);
    const std::string firstName = TargetObjects()[0]->name();

    MakeLoader("chardonnay-full", nullptr);
    world.StepFrames(2);  // registered after the start: loads in the next AR update
    const auto objects = TargetObjects();
    ASSERT_EQ(objects.size(), first + 1);
    EXPECT_EQ(objects[0]->name(), firstName);
    // The new target comes last in the list but is number 1; a counter carried on from the first
    // load would give first + 1.
    EXPECT_EQ(objects.back()->name(), "1:DynamicImageTarget-chardonnay-full");
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"Korvel-AR", "chardonnay-full"}));
}

TEST_F(DynamicDataSetLoaderTest, WithoutAugmentationTheTargetIsStillNamedAndHandled) {
    MakeLoader("merlot-full", nullptr);
    world.Step();
    // Opened before StartEngine because the load, and with it the warning, happens inside that
    // call.
    engine::ScopedLogCapture log;
    StartEngine();
    const auto objects = TargetObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->name(), "1:DynamicImageTarget-merlot-full");
    EXPECT_NE(objects[0]->GetComponent<ar::TargetFoundLostHandler>(), nullptr);
    EXPECT_EQ(objects[0]->transform().childCount(), 0);
    EXPECT_EQ(log.Count(LogType::Info,
                        "<color=yellow>Warning: No augmentation object specified "
                        "for: merlot-full</color>"),
              1u);
}

TEST_F(DynamicDataSetLoaderTest, DataSetThatDoesNotLoadChangesNothing) {
    StartEngine();
    Load("Korvel-AR");
    // One set is loaded, active and tracked before the loader exists, so a failing load has a
    // running state it could disturb.
    ar::ArEngine::Tracker().ActivateDataSet(ar::ArEngine::Tracker().GetDataSets()[0]);
    ASSERT_TRUE(ar::ArEngine::Tracker().Start());
    const auto dataSets = ar::ArEngine::Tracker().GetDataSets();
    const auto objects = TargetObjects();

    engine::ScopedLogCapture log;
    MakeLoader("no-such-wine", MakeAugmentation());
    world.StepFrames(2);
    EXPECT_EQ(
        log.Count(LogType::Error, "<color=yellow>Failed to load dataset: 'no-such-wine'</color>"),
        1u);
    EXPECT_EQ(ar::ArEngine::Tracker().GetDataSets(), dataSets);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Korvel-AR"});
    EXPECT_TRUE(ar::ArEngine::Tracker().IsActive());
    // Compares pointers: no target was added, removed or made anew.
    EXPECT_EQ(TargetObjects(), objects);
    // These targets were loaded without a loader and still have their undressed name, so a failed
    // load must not dress targets that were there before.
    for (auto* o : objects) EXPECT_EQ(o->name(), "New Game Object");
}

TEST_F(DynamicDataSetLoaderTest, StockHandlerShowsTheContentOnlyWhileTheTargetIsFound) {
    MakeLoader("merlot-full", MakeAugmentation());
    world.Step();
    StartEngine();
    world.Step();  // the stock handler starts and is told the current status
    // at() throws on an empty list where operator[] would be undefined.
    ar::ImageTargetBehaviour* target = ar::ArEngine::ImageTargets().at(0);
    auto* renderer = target->sceneObject().GetComponentInChildren<engine::MeshRenderer>(true);
    ASSERT_NE(renderer, nullptr);
    // The copy's object is active at this point; the handler hides content by switching the
    // renderer off, not the object.
    EXPECT_FALSE(renderer->enabled());

    ar::TargetResult found;
    found.name = target->targetName;
    found.model = target->model().get();
    found.status = ar::TargetStatus::Tracked;
    // Hands the result straight to the target, so no camera frame is needed. The result is a local
    // and has to last only for this call.
    target->Apply(&found, nullptr);
    EXPECT_TRUE(renderer->enabled());
    // A null result counts as not found.
    target->Apply(nullptr, nullptr);
    EXPECT_FALSE(renderer->enabled());
}

}  // namespace
}  // namespace korvel
