// The canvas keeps its draw list and hit bounds between frames: after every kind of change the
// next frame's list and hit test must equal what a canvas with nothing kept computes.
#include "engine/ui/canvas_cache.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/type_builder.h"
#include "engine/ui/draw_list_builder.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Compares two lists item by item. The size and variant index are asserted first, because the
// indexing and the std::get calls below rely on them. Quad corners may differ by 1e-3; colours,
// textures, materials and run matrices must be equal. Glyph runs are compared by glyph count, not
// by glyph position.
void ExpectSameItems(const CanvasDrawList& got, const CanvasDrawList& want) {
    ASSERT_EQ(got.items.size(), want.items.size());
    for (std::size_t i = 0; i < got.items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        ASSERT_EQ(got.items[i].index(), want.items[i].index());
        if (const auto* q = std::get_if<UiQuad>(&got.items[i])) {
            const auto& w = std::get<UiQuad>(want.items[i]);
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(q->corners[c].x, w.corners[c].x, 1e-3);
                EXPECT_NEAR(q->corners[c].y, w.corners[c].y, 1e-3);
            }
            EXPECT_EQ(q->color, w.color);
            EXPECT_EQ(q->texture, w.texture);
            EXPECT_EQ(q->material, w.material);
        } else {
            const auto& r = std::get<UiGlyphRun>(got.items[i]);
            const auto& w = std::get<UiGlyphRun>(want.items[i]);
            EXPECT_EQ(r.layout->glyphs.size(), w.layout->glyphs.size());
            EXPECT_EQ(r.localToWorld, w.localToWorld);
            EXPECT_EQ(r.color, w.color);
        }
    }
}

// Back (full screen), Panel (group) with Stretch (fills Panel), A and Label (no touches), B,
// an inactive D, and C below a plain transform.
class CacheFixture : public UiFixture {
  public:
    // Creation order is drawing order, and later graphics lie on top: at the centre A covers
    // Stretch, which covers Back. The cases rely on this when they expect the next graphic down
    // after a change.
    void SetUp() override {
        UiFixture::SetUp();
        back = Make<UIImage>("Back", {0, 0}, {720, 1280});
        panel = Element("Panel", {0, 0}, {300, 300});
        group = panel->AddComponent<GroupOpacity>();
        stretch = Element("Stretch", {0, 0}, {0, 0}, &panel->transform())->AddComponent<UIImage>();
        // Anchors at 0 and 1 with a zero size delta make Stretch take its size from Panel, here
        // 300 x 300.
        stretch->rectTransform()->SetLayout({{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
        a = Make<UIImage>("A", {0, 0}, {100, 100}, &panel->transform());
        label = Make<Text>("Label", {0, -120}, {200, 40}, &panel->transform());
        label->SetText("Hello <color=#00FF00>there</color>");
        label->SetTouchTarget(false);
        b = Make<UIImage>("B", {250, 0}, {100, 100});
        d = Make<UIImage>("D", {-250, 0}, {100, 100});
        // Switched off here so that the EnabledGraphic case has a graphic to turn on.
        d->SetEnabled(false);
        // Holder has no UIRect, so C's place on the canvas depends on a plain transform that a
        // case can move without touching C.
        holder = world->CreateObject("Holder", &canvas->transform());
        holder->transform().SetLocalPosition({0, 400, 0});
        c = Make<UIImage>("C", {0, 0}, {80, 80}, &holder->transform());
    }

    // A frame as the host runs it: hit test, then the draw list.
    std::string HitName(Vec2 fromCentre) {
        Graphic* g = RaycastUi(Screen(fromCentre));
        return g ? g->sceneObject().name() : "none";
    }
    // The hit result is dropped; the call is made so that the hit bounds are computed and kept, as
    // the draw list is by the second call.
    void Frame() {
        HitName({0, 0});
        UpdateUiDrawList();
    }
    // Lets the change functions, which are not members of the fixture, add an image.
    UIImage* AddImage(const std::string& name, Vec2 pos, Vec2 size) {
        return Make<UIImage>(name, pos, size);
    }
    using UiFixture::canvas;
    using UiFixture::world;

    UIImage *back, *a, *stretch, *b, *c, *d;
    Text* label;
    SceneObject *panel, *holder;
    GroupOpacity* group;
};

// One row of the table: a change to a warmed-up canvas and the graphic that a probe must hit
// afterwards. The name also becomes the test's name suffix, so it must be unique and made of
// characters that GoogleTest accepts.
struct ChangeCase {
    const char* name;
    std::function<void(CacheFixture&)> change;
    Vec2 probe;       // from the canvas centre
    const char* hit;  // what the probe hits after the change
};

class CacheChangeTest : public CacheFixture, public ::testing::WithParamInterface<ChangeCase> {};

// Warms the canvas, applies the change, then takes the hit and the list from what was kept. After
// the cache is forgotten, the same probe and a new list must give the same answers. A change that
// fails to mark something stale shows up as a difference between the two halves.
TEST_P(CacheChangeTest, NextFrameMatchesAFreshCanvas) {
    const ChangeCase& k = GetParam();
    Frame();
    Frame();  // the second frame runs from what the first kept
    k.change(*this);
    HitName({0, 400});  // a hit on the topmost graphic looks at nothing below it
    EXPECT_EQ(HitName(k.probe), k.hit);
    // A copy, not a reference: the later call updates the list again, and a reference would end up
    // compared with itself.
    const UiDrawList kept = UpdateUiDrawList();

    ForgetCanvasCache(*canvas);  // nothing kept: walk and ask every graphic
    EXPECT_EQ(HitName(k.probe), k.hit);
    const UiDrawList& fresh = UpdateUiDrawList();
    ASSERT_EQ(kept.canvases.size(), fresh.canvases.size());
    ExpectSameItems(kept.canvases[0], fresh.canvases[0]);
}

// Probes are chosen where old and new bounds differ, or where the hit must stay the same.
// ScaleFactor probes x = 90: A reaches 50 before and 100 at scale 2. The cases that use
// SetFieldValue change a field by its name instead of through the setter, and must refresh the
// canvas just the same. Zero alpha, on the renderer or the group, does not stop A from being hit.
INSTANTIATE_TEST_SUITE_P(
    Changes, CacheChangeTest,
    ::testing::Values(
        ChangeCase{"Unchanged", [](CacheFixture&) {}, {0, 0}, "A"},
        ChangeCase{"MovedRect",
                   [](CacheFixture& f) {
                       // A is 100 high, so it now spans y -350 to -250, clear of Panel, which ends
                       // at -150.
                       f.a->rectTransform()->SetAnchoredPosition({0, -300});
                   },
                   {0, -300},
                   "A"},
        ChangeCase{"MovedByLocalPosition",
                   [](CacheFixture& f) {
                       // The probe stays at B's old place, which must no longer hit B.
                       f.b->transform().SetLocalPosition({0, -500, 0});
                   },
                   {250, 0},
                   "Back"},
        ChangeCase{"ResizedRect",
                   [](CacheFixture& f) {
                       // A's half width grows from 50 to 140, so x = 120 moves from Stretch to A.
                       f.a->rectTransform()->SetSizeDelta({280, 280});
                   },
                   {120, 0},
                   "A"},
        ChangeCase{"ParentResizedStretchesChild",
                   [](CacheFixture& f) {
                       // Stretch itself is not touched. Its half height follows Panel from 150 to
                       // 250, which brings y = 200 inside.
                       f.panel->GetComponent<UIRect>()->SetSizeDelta({500, 500});
                   },
                   {0, 200},
                   "Stretch"},
        ChangeCase{"ChangedColour",
                   [](CacheFixture& f) {
                       f.a->SetColor({1, 0, 0, 1});
                   },
                   {0, 0},
                   "A"},
        ChangeCase{
            "ColourByFieldName",
            [](CacheFixture& f) { SetFieldValue(*f.b, "color", Value(Color(0, 0, 1, 0.5f))); },
            {250, 0},
            "B"},
        ChangeCase{"RendererAlphaZeroStillCatches",
                   [](CacheFixture& f) { f.a->SetRendererAlpha(0); },
                   {0, 0},
                   "A"},
        ChangeCase{
            "DisabledGraphic", [](CacheFixture& f) { f.a->SetEnabled(false); }, {0, 0}, "Stretch"},
        ChangeCase{
            "EnabledGraphic", [](CacheFixture& f) { f.d->SetEnabled(true); }, {-250, 0}, "D"},
        ChangeCase{"DeactivatedObject",
                   [](CacheFixture& f) { f.panel->SetActive(false); },
                   {0, 0},
                   "Back"},
        ChangeCase{"ReparentedControl",
                   [](CacheFixture& f) { f.a->transform().SetParent(&f.b->transform(), false); },
                   {250, 0},
                   "A"},
        ChangeCase{"SiblingOrder",
                   [](CacheFixture& f) { f.back->transform().SetAsLastSibling(); },
                   {0, 0},
                   "Back"},
        ChangeCase{"DestroyedGraphic",
                   [](CacheFixture& f) {
                       f.b->sceneObject().Destroy();
                       // The step runs the destroy phase, so the object is gone before the next
                       // hit test.
                       f.world->Step();
                   },
                   {250, 0},
                   "Back"},
        ChangeCase{"AddedGraphic",
                   [](CacheFixture& f) {
                       // E has the same centre as B but is added last, so it lies on top.
                       f.AddImage("E", {250, 0}, {50, 50});
                   },
                   {250, 0},
                   "E"},
        ChangeCase{"GroupAlpha", [](CacheFixture& f) { f.group->SetAlpha(0.5f); }, {0, 0}, "A"},
        ChangeCase{
            "GroupAlphaZeroDropsItems", [](CacheFixture& f) { f.group->SetAlpha(0); }, {0, 0}, "A"},
        ChangeCase{"GroupAlphaByFieldName",
                   [](CacheFixture& f) { SetFieldValue(*f.group, "alpha", Value(0.25f)); },
                   {0, 0},
                   "A"},
        ChangeCase{"GroupBlocksInputByField",
                   [](CacheFixture& f) { SetFieldValue(*f.group, "blocksInput", Value(false)); },
                   {0, 0},
                   "Back"},
        ChangeCase{"GroupDisabled",
                   [](CacheFixture& f) {
                       f.group->SetAlpha(0.5f);
                       // This frame puts the half-faded colours into the kept list; disabling the
                       // group must then bring the full opacity back.
                       f.Frame();
                       f.group->SetEnabled(false);
                   },
                   {0, 0},
                   "A"},
        ChangeCase{"TouchTargetByField",
                   [](CacheFixture& f) { SetFieldValue(*f.a, "touchTarget", Value(false)); },
                   {0, 0},
                   "Stretch"},
        ChangeCase{
            "TextChanged", [](CacheFixture& f) { f.label->SetText("Goodbye"); }, {0, 0}, "A"},
        ChangeCase{
            "TextEmptiedDropsItsRun", [](CacheFixture& f) { f.label->SetText(""); }, {0, 0}, "A"},
        ChangeCase{"PlainParentMoved",
                   [](CacheFixture& f) {
                       f.holder->transform().SetLocalPosition({-250, 400, 0});
                   },
                   {-250, 400},
                   "C"},
        ChangeCase{"ScreenResized",
                   [](CacheFixture&) {
                       // The probe still aims at the old centre (360, 640). That is (-180, -320)
                       // from the new centre (540, 960): outside Panel, yet still on Back.
                       Canvas::SetScreenSize({1080, 1920});
                   },
                   {0, 0},
                   "Back"},
        ChangeCase{
            "ScaleFactor", [](CacheFixture& f) { f.canvas->SetScaleFactor(2); }, {90, 0}, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheFixture, CanvasUnderAMovingPlainTransformFollowsIt) {
    // A world-space canvas carried by a plain anchor (no camera resolver: world xy is the screen).
    SceneObject* anchor = world->CreateObject("Anchor");
    SceneObject* wc = world->CreateObject("WorldCanvas", &anchor->transform());
    wc->AddComponent<UIRect>()->SetLayout(
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}, {0.5f, 0.5f}});
    wc->AddComponent<Canvas>()->SetRenderMode(CanvasRenderMode::WorldSpace);
    // Sorts this canvas after the fixture's own, so it is canvases[1] in the list and its Card
    // wins the hit test over Back.
    wc->GetComponent<Canvas>()->SetSortOrder(1);
    Make<UIImage>("Card", {0, 0}, {50, 50}, &wc->transform());
    EXPECT_EQ(RaycastUi({0, 0})->sceneObject().name(), "Card");
    UpdateUiDrawList();
    // Neither the canvas nor the Card is changed, just a transform above them; kept positions must
    // still follow.
    anchor->transform().SetLocalPosition({100, 200, 0});
    EXPECT_EQ(RaycastUi({100, 200})->sceneObject().name(), "Card");
    const auto& quad = std::get<UiQuad>(UpdateUiDrawList().canvases[1].items[0]);
    // Card is 50 wide, so its first corner is 25 below the anchor on both axes: 100 - 25 and 200 -
    // 25.
    EXPECT_NEAR(quad.corners[0].x, 75, 1e-3);
    EXPECT_NEAR(quad.corners[0].y, 175, 1e-3);
}

TEST_F(CacheFixture, UnchangedFramesLayNothingOutUnlessCachingIsOff) {
    Frame();
    // Read after one frame, so that the label's first layout is not counted.
    const int before = label->layoutCount();
    Frame();
    Frame();
    EXPECT_EQ(label->layoutCount(), before);
    // A static switch that affects other Text objects too, so it is turned back on before the test
    // ends. While it is off, each of the two frames lays the label out once, hence before + 2.
    Text::SetLayoutCaching(false);
    Frame();
    Frame();
    Text::SetLayoutCaching(true);
    EXPECT_EQ(label->layoutCount(), before + 2);
}

TEST_F(CacheFixture, CopiedListEqualsTheKeptOne) {
    UiDrawList copy;
    BuildUiDrawList(copy);
    a->SetColor({0, 1, 0, 1});
    // The second build goes into the same list and must replace its contents; appended items would
    // fail the size check.
    BuildUiDrawList(copy);
    ExpectSameItems(copy.canvases[0], UpdateUiDrawList().canvases[0]);
    EXPECT_EQ(std::get<UiQuad>(copy.canvases[0].items[2]).color,
              Color(0, 1, 0, 1));  // after Back, Stretch
}

// A graphic that asks for the draw list while it is being built gets the list as it stands.
class Nosy : public UIImage {
    KORVEL_TYPE(Nosy, UIImage);
    void AppendDrawItems(std::vector<UiDrawItem>& out, float groupAlpha) override {
        // Called from inside a build. It must return instead of starting another build, which
        // would call this method again without end.
        UpdateUiDrawList();
        hit = RaycastUi({360, 640}) != nullptr;
        // Adds the quad after the nested calls, so the test can check that they did not disturb
        // the list being built.
        UIImage::AppendDrawItems(out, groupAlpha);
    }
    bool hit = false;
};
KORVEL_REGISTER(Nosy) {}

TEST_F(CacheFixture, AGraphicAskingDuringTheBuildDoesNotReenter) {
    auto* nosy = Make<Nosy>("Nosy", {0, 0}, {10, 10});
    const UiDrawList& list = UpdateUiDrawList();
    EXPECT_TRUE(nosy->hit);
    // Nosy is created last, so its quad is the last item. It is 10 wide at the centre x of 360,
    // hence 355.
    EXPECT_NEAR(std::get<UiQuad>(list.canvases[0].items.back()).corners[0].x, 355, 1e-3);
}

}  // namespace
}  // namespace engine
