// Scene files: references by path, templates, wired events, assets; malformed files refused
// before anything runs with one error naming the file and the JSON path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/type_builder.h"
#include "engine/scene/event.h"
#include "probe.h"
#include "tests/support/modules.h"

namespace engine::test {
namespace {

struct Blob {
    std::string text;
};

// Has a single asset field, so that a scene can set it by path and the tests can count its loads
// or make them fail.
class BlobUser : public Behaviour {
    KORVEL_TYPE(BlobUser, Behaviour);
    Asset<Blob> blob;
};
KORVEL_REGISTER(BlobUser) {
    KORVEL_FIELD(blob);
}
KORVEL_TEST_INSTALL([] { BlobUser::StaticType(); });

class SceneFiles : public ::testing::Test {
  protected:
    void SetUp() override { Journal().clear(); }
    World world;
    Probe* ProbeAt(const char* path) {
        SceneObject* o = world.Find(path);
        return o ? o->GetComponent<Probe>() : nullptr;
    }
};

TEST_F(SceneFiles, ReferencesResolveByRelativeAndAbsolutePath) {
    // A path without a leading slash starts at the object that holds the component: "../B" climbs
    // from A to the root level, "Kid" is a child and "." the object itself, while "/B/C" starts at
    // the roots. The field's type decides what is bound, so "/B/C" gives a Probe for peer and a
    // Transform in marks. A refers to B, which comes later in the file, so binding has to wait
    // until the objects exist.
    auto r = SceneLoader::LoadText(world, R"({
      "objects": [
        {"name": "A", "transform": {"localPosition": [1, 2, 3], "localRotation": [0, 90, 0]},
         "components": [{"type": "Probe", "target": "../B", "peer": "/B/C", "speed": 2.5,
                         "tint": "#FF000080", "marks": [".", "Kid", "/B/C"]}],
         "children": [{"name": "Kid", "active": false}]},
        {"name": "B", "children": [{"name": "C", "components": [{"type": "Probe", "tag": "c", "target": "."}]}]}
      ]})",
                                   "scene.json");
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.roots.size(), 2u);
    Probe* a = ProbeAt("A");
    Probe* c = ProbeAt("B/C");
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->target.get(), world.Find("B"));
    EXPECT_EQ(a->peer.get(), c);
    EXPECT_EQ(c->target.get(), &c->sceneObject());
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    // The last two hex digits are alpha: 80 is 128.
    EXPECT_EQ(a->tint, Color::FromBytes(255, 0, 0, 128));
    ASSERT_EQ(a->marks.size(), 3u);
    EXPECT_EQ(a->marks[0].get(), &a->transform());
    EXPECT_EQ(a->marks[1]->sceneObject().name(), "Kid");
    EXPECT_EQ(a->marks[2].get(), &c->transform());
    EXPECT_EQ(a->transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_LT(Angle(a->transform().localRotation(), Quat::Euler(0, 90, 0)), 0.01f);
}

TEST_F(SceneFiles, TemplateInstancesReferIntoThemselves) {
    // "Face" is relative, so each instance must be bound to its own copy of Face and not to the
    // template's, while "/Board" leads out of the template to the one Board. Both instances
    // override the name, and Card2 its active state and position too.
    auto r = SceneLoader::LoadText(world, R"({
      "templates": [
        {"name": "Card", "components": [{"type": "Probe", "target": "Face", "peer": "/Board"}],
         "children": [{"name": "Face"}]}
      ],
      "objects": [
        {"name": "Board", "components": [{"type": "Probe", "tag": "board", "target": "template:Card"}]},
        {"template": "Card", "name": "Card1"},
        {"template": "Card", "name": "Card2", "active": false, "transform": {"localPosition": [5, 0, 0]}}
      ]})",
                                   "scene.json");
    ASSERT_TRUE(r) << r.error;
    // Index 0 is Board: roots keeps the order of "objects", and the template takes no place in it.
    SceneObject* card1 = r.roots[1];
    SceneObject* card2 = r.roots[2];
    SceneObject* tmpl = world.FindTemplate("Card");
    ASSERT_TRUE(tmpl);
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_EQ(card1->GetComponent<Probe>()->target.get(),
              &card1->transform().Find("Face")->sceneObject());
    EXPECT_EQ(card2->GetComponent<Probe>()->target.get(),
              &card2->transform().Find("Face")->sceneObject());
    EXPECT_EQ(card1->GetComponent<Probe>()->peer.get(), ProbeAt("Board"));
    EXPECT_FALSE(card2->activeSelf());
    EXPECT_EQ(card2->transform().localPosition(), (Vec3{5, 0, 0}));
    // The "template:" prefix makes the reference name the sleeping template itself, not an
    // instance of it.
    EXPECT_EQ(ProbeAt("Board")->target.get(), tmpl);
    // Templates never wake: only the board and Card1 did.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Awake Card1"), 1);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Awake Card"), 0);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Awake Card2"), 0);
}

TEST_F(SceneFiles, WiredEventsCallOperationsByNameBesideRunTimeListeners) {
    // A wired entry carries a fixed argument, here 3, or with "dynamic" passes on the value given
    // to Invoke. "component" may be left out, as the Ping entry does. So clicked.Invoke() adds 3
    // to the panel's hits and writes one Ping line, and changed.Invoke(4) adds 4 more, giving 7.
    auto r = SceneLoader::LoadText(world, R"({
      "objects": [
        {"name": "Button", "components": [{"type": "Probe",
          "clicked": [{"target": "/Panel", "component": "Probe", "operation": "Hit", "argument": 3},
                      {"target": "/Panel", "operation": "Ping"}],
          "changed": [{"target": "/Panel", "operation": "Hit", "dynamic": true}]}]},
        {"name": "Panel", "components": [{"type": "Probe"}]}
      ]})",
                                   "scene.json");
    ASSERT_TRUE(r) << r.error;
    Probe* button = ProbeAt("Button");
    Probe* panel = ProbeAt("Panel");
    int runtime = 0;
    button->clicked.AddListener([&] { ++runtime; });
    button->clicked.RemoveAllListeners();  // run-time listeners only
    // Of the two run-time listeners only this one is left, so runtime ends at 1, while the wired
    // entries still fire.
    button->clicked.AddListener([&] { ++runtime; });
    // Loading has already written the wake-up lines of both probes; without this they would stand
    // before "Ping Panel".
    Journal().clear();
    button->clicked.Invoke();
    EXPECT_EQ(panel->hits, 3);
    EXPECT_EQ(runtime, 1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Ping Panel"}));
    button->changed.Invoke(4);
    EXPECT_EQ(panel->hits, 7);
}

TEST_F(SceneFiles, AssetsComeFromTheRegisteredLoader) {
    // The loader is registered by asset type and not on the World, so the test has to unregister
    // it at the end or it would stay behind for later tests. It reports failure by filling error
    // and returning null; that text then follows the file name, JSON path and asset path in the
    // scene's error.
    AssetLoaders::Register<Blob>(
        [](const std::string& path, std::string& error) -> std::shared_ptr<Blob> {
            if (path == "missing.txt") {
                error = "no such resource";
                return nullptr;
            }
            return std::make_shared<Blob>(Blob{"loaded " + path});
        });
    auto ok = SceneLoader::LoadText(world, R"({"objects": [{"name": "U", "components": [
        {"type": "BlobUser", "blob": "texts/a.txt"}]}]})",
                                    "scene.json");
    ASSERT_TRUE(ok) << ok.error;
    auto* user = ok.roots[0]->GetComponent<BlobUser>();
    ASSERT_TRUE(user->blob);
    EXPECT_EQ(user->blob->text, "loaded texts/a.txt");
    EXPECT_EQ(user->blob.path(), "texts/a.txt");
    auto bad = SceneLoader::LoadText(world, R"({"objects": [{"name": "U", "components": [
        {"type": "BlobUser", "blob": "missing.txt"}]}]})",
                                     "scene.json");
    EXPECT_EQ(bad.error,
              "scene.json: /objects/0/components/0/blob: cannot load asset 'missing.txt': no such "
              "resource");
    AssetLoaders::Unregister(typeid(Blob));
}

// Building a file is its check and its load in one pass: each asset loads once, nothing wakes
// until Start, and a build dropped unstarted leaves nothing behind.
constexpr const char* kAsleep = R"({"templates": [{"name": "T"}],
    "objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "BlobUser", "blob": "a.txt"}]}]})";

TEST_F(SceneFiles, ABuiltSceneSleepsUntilStartedAndLoadsEachAssetOnce) {
    int loads = 0;
    // The lambda holds a reference to the local loads, so it must be unregistered before this test
    // returns.
    AssetLoaders::Register<Blob>([&loads](const std::string& path, std::string&) {
        ++loads;
        return std::make_shared<Blob>(Blob{path});
    });
    BuiltScene built = SceneLoader::BuildText(world, kAsleep, "scene.json");
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(world.Find("A"), nullptr);  // not active yet
    EXPECT_EQ(world.FindTemplate("T"), nullptr);
    SceneLoadResult started = built.Start();
    ASSERT_TRUE(started) << started.error;
    ASSERT_EQ(started.roots.size(), 1u);
    EXPECT_EQ(started.roots[0], world.Find("A"));
    EXPECT_NE(world.FindTemplate("T"), nullptr);
    // There is no "Start A" yet, because no frame has been stepped.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake A", "OnEnable A"}));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(built.Start());  // once
    AssetLoaders::Unregister(typeid(Blob));
}

TEST_F(SceneFiles, ABuiltSceneDroppedUnstartedLeavesNothing) {
    AssetLoaders::Register<Blob>(
        [](const std::string& path, std::string&) { return std::make_shared<Blob>(Blob{path}); });
    std::vector<Ref<SceneObject>> built;
    {
        // Leaving the inner scope destroys the unstarted BuiltScene, and the objects it made must
        // go with it.
        BuiltScene scene = SceneLoader::BuildText(world, kAsleep, "scene.json");
        ASSERT_TRUE(scene) << scene.error();
        // RootObjects lists the built objects while they still sleep, although Find doesn't return
        // them. Each is kept in a Ref, which turns null once its object is destroyed, so the
        // checks after the scope don't touch a dead pointer.
        for (SceneObject* o : world.RootObjects()) built.emplace_back(o);
        ASSERT_FALSE(built.empty());
    }
    for (const Ref<SceneObject>& o : built) EXPECT_FALSE(o);
    EXPECT_TRUE(world.RootObjects().empty());
    EXPECT_EQ(world.FindTemplate("T"), nullptr);
    world.Step();
    EXPECT_TRUE(Journal().empty());
    AssetLoaders::Unregister(typeid(Blob));
}

// name becomes part of the test's name, so it has to be unique and a valid identifier part,
// without spaces. error is only the beginning of the expected message.
struct BadScene {
    const char* name;
    const char* json;
    const char* error;
};

class MalformedScenes : public ::testing::TestWithParam<BadScene> {};

// Each file is refused as a whole: no object is kept and no lifecycle call runs.
TEST_P(MalformedScenes, AreRefusedWithOneErrorNamingFileAndPath) {
    Journal().clear();
    World world;
    // A root from before the build: exactly one must be left afterwards, so a refused build has to
    // remove its own objects and leave this one.
    world.CreateObject("Existing");
    ScopedLogCapture log;
    BuiltScene built = SceneLoader::BuildText(world, GetParam().json, "scene.json");
    EXPECT_FALSE(built);
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    // Starting a refused build gives back the error of the build, so a caller may check either
    // result.
    auto r = built.Start();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, built.error());
    // Compares only the beginning, because a message such as "invalid JSON at byte" goes on with
    // details that the case leaves out.
    EXPECT_EQ(r.error.substr(0, std::string(GetParam().error).size()), GetParam().error) << r.error;
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(world.RootObjects().size(), 1u);
    // T is the template name of the TemplateCycle case; the other cases pass this check trivially.
    EXPECT_EQ(world.FindTemplate("T"), nullptr);
    world.Step();
    EXPECT_TRUE(Journal().empty());
}

constexpr const char* kFine = R"({"name": "Fine", "components": [{"type": "Probe"}]})";

// Indices in the paths count from 0. WrongValueType has its bad value in the second component of
// the fourth object, hence /objects/3/components/1, and the valid objects before it must be
// dropped too. A list element adds its own index, as in marks/1. For a wrong operation or argument
// the path ends at the listener's target, not at the key with the bad value. A template cycle is
// reported at the child that closes it: T leads to U, whose first child names T again.
INSTANTIATE_TEST_SUITE_P(
    Errors, MalformedScenes,
    ::testing::Values(
        BadScene{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "scene.json: /objects/0/components/0/type: unknown component type 'Nope'"},
        BadScene{"WrongValueType",
                 R"({"objects": [{"name": "A"}, {"name": "B"}, {"name": "C"},
                     {"name": "D", "components": [{"type": "Probe"}, {"type": "Probe", "speed": "fast"}]}]})",
                 "scene.json: /objects/3/components/1/speed: expected a number"},
        BadScene{"WrongVectorShape",
                 R"({"objects": [{"name": "A", "transform": {"localPosition": [1, 2]}}]})",
                 "scene.json: /objects/0/transform/localPosition: expected [x, y, z]"},
        BadScene{"UnknownSetting",
                 R"({"objects": [{"name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
                 "scene.json: /objects/0/components/0/sped: Probe has no setting 'sped'"},
        BadScene{
            "DanglingReference",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [
                     {"type": "Probe", "marks": [".", "../Nope"]}]}]}]})",
            "scene.json: /objects/0/children/0/components/0/marks/1: dangling reference '../Nope'"},
        BadScene{
            "ReferenceToAMissingComponent",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "/B"}]}, {"name": "B"}]})",
            "scene.json: /objects/0/components/0/peer: 'B' has no Probe"},
        BadScene{"TemplateCycle",
                 R"({"templates": [{"name": "T", "children": [{"template": "U"}]},
                                   {"name": "U", "children": [{"template": "T"}]}],
                     "objects": []})",
                 "scene.json: /templates/1/children/0/template: template cycle: T -> U -> T"},
        BadScene{"UnknownTemplate", R"({"objects": [{"template": "Nope"}]})",
                 "scene.json: /objects/0/template: unknown template 'Nope'"},
        BadScene{
            "EventWithUnknownOperation",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe",
                     "clicked": [{"target": ".", "component": "Probe", "operation": "Fly"}]}]}]})",
            "scene.json: /objects/0/components/0/clicked/0/target: Probe has no operation 'Fly'"},
        BadScene{
            "EventWithWrongArgument",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe",
                     "clicked": [{"target": ".", "operation": "Hit", "argument": "many"}]}]}]})",
            "scene.json: /objects/0/components/0/clicked/0/target: operation 'Hit' takes a int"},
        BadScene{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": 1}]})",
                 "scene.json: /objects/0/colour: unknown key 'colour'"},
        BadScene{"InvalidJson", R"({"objects": [)", "scene.json: invalid JSON at byte"},
        BadScene{"NotAnObject", R"([1, 2])", "scene.json: /: expected an object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFileErrors, AMissingFileIsAnErrorNotACrash) {
    World world;
    ScopedLogCapture log;
    // There is no JSON to point into, so the message holds just the file path and the reason.
    auto r = SceneLoader::LoadFile(world, "/nonexistent/scene.json");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "/nonexistent/scene.json: cannot read the file");
}

TEST(SceneDump, PrintsRegisteredSettings) {
    World world;
    auto r = SceneLoader::LoadText(world, R"({"objects": [{"name": "A", "components": [
        {"type": "Probe", "speed": 4, "target": "/A"}]}]})",
                                   "s.json");
    ASSERT_TRUE(r) << r.error;
    std::string dump = DumpObject(*r.roots[0]);
    // speed is a float, so the 4 of the input is printed as 4.0. The reference is printed as a
    // path from the roots.
    EXPECT_NE(dump.find("\"speed\": 4.0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"target\": \"/A\""), std::string::npos) << dump;
    // The dump loads back.
    World again;
    // The dump is a single object, so it needs the "objects" array around it. In the second world
    // A is a root again, so "/A" finds the new A; a dangling path would make the load fail.
    auto back = SceneLoader::LoadText(again, "{\"objects\": [" + dump + "]}", "dump.json");
    EXPECT_TRUE(back) << back.error;
}

// A wired listener whose target is gone prints with a null target.
TEST(SceneDump, WiredListenerWithoutATargetPrintsANullTarget) {
    std::vector<WiredListener> wired(1);
    wired[0].operation = "Count";
    // This writer gives a path for any pointer, even null, so a null in the output shows that
    // WriteWired deals with the missing target itself and doesn't rely on PathOf for it.
    struct Paths : FieldWriter {
        std::string PathOf(const Object*) const override { return "/somewhere"; }
    } writer;
    nlohmann::json j;
    detail::WriteWired(wired, j, writer);
    ASSERT_EQ(j.size(), 1u) << j.dump();
    EXPECT_TRUE(j[0]["target"].is_null()) << j.dump();
    EXPECT_EQ(j[0]["operation"], "Count") << j.dump();
}

}  // namespace
}  // namespace engine::test
