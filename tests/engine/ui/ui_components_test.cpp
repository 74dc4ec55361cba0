/*
 * Runs the UI components together in a small world: layout, hit testing, pointer events, widgets
 * and the draw list. Most tests build elements under the fixture's canvas, send pointer input
 * through the event system or call a component directly, and then read back state and recorded
 * events. Positions passed to the helpers are measured from the parent's centre and taps from the
 * canvas centre, which is screen point (360, 640). Listeners append to local counters or vectors,
 * so a missing or repeated event shows up as a wrong count.
 */
#include <gtest/gtest.h>

#include "engine/core/type_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/draw_list_builder.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/type_cast.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

TEST_F(UiFixture, ChildRectanglesFollowAnchorsInsideTheCanvas) {
    SceneObject* panel = Element("Panel", {0, 0}, {0, 0});
    auto* pr = panel->GetComponent<UIRect>();
    // The panel measures 700 x 1260 and spans 10 to 710 and 10 to 1270. Its upper right corner is
    // where the child's anchors and pivot meet, which gives the corners expected below.
    pr->SetLayout({{0, 0}, {1, 1}, {0, 0}, {-20, -20}, {0.5f, 0.5f}});  // stretched, 10 px margin
    SceneObject* corner = Element("Corner", {0, 0}, {100, 50}, &panel->transform());
    auto* cr = corner->GetComponent<UIRect>();
    cr->SetLayout({{1, 1}, {1, 1}, {0, 0}, {100, 50}, {1, 1}});
    canvas->UpdateLayout();
    const auto c = cr->GetWorldCorners();
    EXPECT_NEAR(c[0].x, 710 - 100, 1e-3);  // bottom-left
    EXPECT_NEAR(c[0].y, 1270 - 50, 1e-3);
    EXPECT_NEAR(c[2].x, 710, 1e-3);  // top-right
    EXPECT_NEAR(c[2].y, 1270, 1e-3);
    // A canvas scale factor of 2 keeps the corner pinned to the screen corner.
    canvas->SetScaleFactor(2);
    canvas->UpdateLayout();
    // At scale 2 the 10 unit margin covers 20 pixels, so the right edge is at 700. The child's 100
    // units cover 200 pixels, which puts its left edge at 500.
    EXPECT_NEAR(cr->GetWorldCorners()[2].x, 720 - 20, 1e-3);
    EXPECT_NEAR(cr->GetWorldCorners()[0].x, 720 - 20 - 200, 1e-3);
    // Moving the local position moves the anchored position with it.
    cr->SetLocalPosition(cr->localPosition() + Vec3{-5, 0, 0});
    EXPECT_NEAR(cr->anchoredPosition().x, -5, 1e-3);
}

// One front element variant, and the name of the graphic that should catch a point covered by both
// front and back.
struct HitCase {
    const char* name;
    bool frontBlocksInput;  // the group around the front graphic
    bool frontTouchTarget;
    float frontAlpha;      // the front graphic's colour alpha
    const char* expected;  // object hit at the shared point
};

class HitTestTest : public UiFixture, public ::testing::WithParamInterface<HitCase> {};

// Back is drawn first and Front later, so Front is asked first. Front sits under two nested
// groups, and only the inner one takes the flag from the case, so a single group that does not
// block input is enough to let the point through to Back.
TEST_P(HitTestTest, ReverseDrawOrderWithGroupsAndTouchTargets) {
    const auto& c = GetParam();
    Make<UIImage>("Back", {0, 0}, {200, 200});
    SceneObject* outer = Element("Outer", {0, 0}, {300, 300});
    outer->AddComponent<GroupOpacity>();
    SceneObject* inner = Element("Inner", {0, 0}, {300, 300}, &outer->transform());
    inner->AddComponent<GroupOpacity>()->SetBlocksInput(c.frontBlocksInput);
    auto* front = Make<UIImage>("Front", {0, 0}, {100, 100}, &inner->transform());
    front->SetTouchTarget(c.frontTouchTarget);
    front->SetAlpha(c.frontAlpha);
    // Ten units off the centre lies inside both graphics: Front reaches 50 units and Back reaches
    // 100.
    Graphic* hit = RaycastUi(Screen({10, 10}));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->sceneObject().name(), c.expected);
    // At x = 120 the point is still inside the groups, which reach 150, but these hold no graphic
    // and so catch nothing.
    EXPECT_EQ(RaycastUi(Screen({120, 0})), nullptr);  // outside both graphics
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HitTestTest,
    ::testing::Values(HitCase{"FrontCatches", true, true, 1, "Front"},
                      HitCase{"TransparentTouchTargetStillCatches", true, true, 0, "Front"},
                      HitCase{"NotATouchTargetLetsThrough", true, false, 1, "Back"},
                      HitCase{"GroupNotBlockingLetsThrough", false, true, 1, "Back"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, HigherSortOrderCanvasIsHitFirst) {
    Make<UIImage>("Low", {0, 0}, {100, 100});
    SceneObject* top = world->CreateObject("Top");
    top->AddComponent<UIRect>();
    auto* topCanvas = top->AddComponent<Canvas>();
    Make<UIImage>("High", {0, 0}, {100, 100}, &top->transform());
    // With equal sort orders the canvas created later lies on top. A lower sort order then
    // overrides the scene order and puts it below.
    EXPECT_EQ(RaycastUi(Screen({0, 0}))->sceneObject().name(), "High");  // scene order
    topCanvas->SetSortOrder(-1);
    EXPECT_EQ(RaycastUi(Screen({0, 0}))->sceneObject().name(), "Low");
}

TEST_F(UiFixture, ButtonClickNeedsInteractableGroupsAndKeepsWiredListeners) {
    auto* image = Make<UIImage>("Button", {0, 0}, {100, 100});
    auto* button = image->sceneObject().AddComponent<Button>();
    // The group sits on the canvas object, an ancestor of the button, so its interactable flag
    // reaches the button from above.
    auto* group = canvas->sceneObject().AddComponent<GroupOpacity>();
    auto* wiredTarget = Make<UIImage>("Target", {300, 0}, {10, 10});
    // A wired listener names its target, an operation and the argument to pass. It lives apart
    // from the run-time listeners, so the RemoveAllListeners call below leaves it in place and the
    // tap still sets the alpha to 0.25.
    button->onClick().wired().push_back({ObjectRef(wiredTarget), "SetAlpha", Value(0.25f)});
    int first = 0, second = 0;
    button->onClick().AddListener([&] { ++first; });
    // Replacing the run-time listeners (what a "set listener" helper does).
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener([&] { ++second; });
    Tap({0, 0});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FLOAT_EQ(wiredTarget->alpha(), 0.25f);
    group->SetInteractable(false);
    Tap({0, 0});
    // The count stays at 1 because the second tap is ignored while a group above the button is not
    // interactable.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(button->IsInteractable());
}

// Two drag handlers on one object: the first converts the delta, the second sees it converted.
struct Halver : Behaviour, IBeginDragHandler, IDragHandler {
    KORVEL_TYPE(Halver, Behaviour);
    void OnBeginDrag(PointerEventData&) override { ++begins; }
    // Writes to the event itself, so handlers called later for the same event see the halved
    // delta.
    void OnDrag(PointerEventData& e) override { e.delta = e.delta * 0.5f; }
    int begins = 0;
};
// Notes the deltas as they arrive, after earlier handlers have had their turn, and counts drag
// ends and clicks.
struct Recorder : Behaviour, IDragHandler, IEndDragHandler, IPointerClickHandler {
    KORVEL_TYPE(Recorder, Behaviour);
    void OnDrag(PointerEventData& e) override { deltas.push_back(e.delta); }
    void OnEndDrag(PointerEventData&) override { ++ends; }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    std::vector<Vec2> deltas;
    int ends = 0, clicks = 0;
};

TEST_F(UiFixture, DragStartsAfterTheThresholdAndListenersShareTheDelta) {
    auto* g = Make<UIImage>("Card", {0, 0}, {400, 400});
    // Handlers on one object run in the order they were added. Halver has to come before Recorder,
    // or the recorded delta would be the full 20.
    auto* halver = g->sceneObject().AddComponent<Halver>();
    auto* rec = g->sceneObject().AddComponent<Recorder>();
    // The three flags tell whether the pointer went down in this step, is held, and went up in
    // this step. A gesture needs them in that order: one press, any number of held moves, one
    // release.
    events->ProcessPointer(Screen({0, 0}), true, true, false);
    events->ProcessPointer(Screen({4, 0}), false, true, false);  // under the threshold
    EXPECT_EQ(halver->begins, 0);
    // The delta counts from the previous pointer position, 24 - 4 = 20, not from the press, which
    // would give 24. It is also the first one delivered, because the 4 pixel move raised no drag.
    events->ProcessPointer(Screen({24, 0}), false, true, false);
    EXPECT_EQ(halver->begins, 1);
    ASSERT_EQ(rec->deltas.size(), 1u);
    EXPECT_FLOAT_EQ(rec->deltas[0].x, 10);  // 20 px moved, halved by the first listener
    events->ProcessPointer(Screen({24, 0}), false, false, true);
    EXPECT_EQ(rec->ends, 1);
    EXPECT_EQ(rec->clicks, 0);  // a drag is no click
    // A tap after the finished drag clicks again, so nothing of the drag state may carry over into
    // the next press.
    Tap({0, 0});
    EXPECT_EQ(rec->clicks, 1);
}

TEST_F(UiFixture, ToggleFlipsAndShowsItsGraphic) {
    auto* t = Make<UIImage>("Toggle", {0, 0}, {50, 50})->sceneObject().AddComponent<Toggle>();
    auto* check = Make<UIImage>("Check", {0, 0}, {10, 10}, &t->transform());
    // The check mark lies on top of the toggle at the tapped point and would be hit in its place
    // if it were a touch target.
    check->SetTouchTarget(false);
    t->SetGraphic(check);
    std::vector<bool> seen;
    t->onValueChanged().AddListener([&](bool on) { seen.push_back(on); });
    Tap({0, 0});
    // The toggle starts on, so a single tap turns it off and the graphic's renderer alpha goes to
    // 0.
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(check->rendererAlpha(), 0);
    t->SetIsOn(false);  // unchanged: no event
    EXPECT_EQ(seen, std::vector<bool>{false});
}

// Builds a dropdown with a caption and a list template that holds one item: an image with a toggle
// and a label below it. The listener is added last, so `changes` holds only what happens after the
// set-up.
class DropdownTest : public UiFixture {
  protected:
    void SetUp() override {
        // The base set-up comes first because it creates the world and the canvas that the
        // elements below are attached to.
        UiFixture::SetUp();
        dropdown =
            Make<UIImage>("Dropdown", {0, 0}, {200, 40})->sceneObject().AddComponent<Dropdown>();
        caption = Make<Text>("Label", {0, 0}, {200, 40}, &dropdown->transform());
        caption->SetTouchTarget(false);
        SceneObject* list = Element("Template", {0, -100}, {200, 160}, &dropdown->transform());
        SceneObject* item = Element("Item", {0, 0}, {200, 40}, &list->transform());
        item->AddComponent<UIImage>();
        item->AddComponent<Toggle>();
        Make<Text>("Item Label", {0, 0}, {200, 40}, &item->transform())->SetTouchTarget(false);
        // The template is switched off once it is complete, so the list is not open before a test
        // opens it.
        list->SetActive(false);
        dropdown->captionText_ = caption;
        dropdown->template_ = list->GetComponent<UIRect>();
        dropdown->SetOptions({"Female", "Male", "Other"});
        dropdown->onValueChanged().AddListener([this](int v) { changes.push_back(v); });
    }
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    std::vector<int> changes;
};

TEST_F(DropdownTest, ListItemsAreTogglesAfterTheItemTemplate) {
    Tap({0, 0});
    ASSERT_TRUE(dropdown->isExpanded());
    ASSERT_EQ(dropdown->items().size(), 3u);
    // Index 0 among the siblings is the item template itself, so the first option is at 1.
    EXPECT_EQ(dropdown->items()[0]->transform().GetSiblingIndex(), 1);
    // The value starts at 0, so the first item is the one shown as on.
    EXPECT_TRUE(dropdown->items()[0]->isOn());
    // Stacked from the template item's place down, one item height apart.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(As<UIRect>(&dropdown->items()[k]->transform())->anchoredPosition(),
                  (Vec2{0, -40.0f * k}))
            << "item " << k;
    // The label is looked up by the name it has in the template, so the items must keep the
    // template's child names.
    EXPECT_EQ(dropdown->items()[2]
                  ->transform()
                  .Find("Item Label")
                  ->sceneObject()
                  .GetComponent<Text>()
                  ->text(),
              "Other");
    // The item is clicked directly, without a hit test. The cast is needed because the event
    // system hands out its pointer data as const while the handler takes a mutable reference.
    dropdown->items()[2]->OnPointerClick(const_cast<PointerEventData&>(events->pointer()));
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "Other");
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_FALSE(dropdown->isExpanded());
}

TEST_F(DropdownTest, ReselectingTheCurrentItemClosesWithoutAChange) {
    dropdown->Show();
    // Item 0 is already selected, so the click only closes the list: the value stays 0 and no
    // listener runs.
    dropdown->items()[0]->OnPointerClick(const_cast<PointerEventData&>(events->pointer()));
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(dropdown->isExpanded());
}

TEST_F(UiFixture, ScrollbarClampsAndMovesItsHandle) {
    auto* bar =
        Make<UIImage>("ScrollBar", {0, 0}, {20, 400})->sceneObject().AddComponent<Scrollbar>();
    auto* handle = Element("Handle", {0, 0}, {0, 0}, &bar->transform())->GetComponent<UIRect>();
    bar->SetHandleRect(handle);
    std::vector<float> seen;
    bar->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
    // 1.5 is clamped to 1 before it is stored, and listeners receive the clamped value.
    bar->SetValue(1.5f);
    EXPECT_EQ(bar->value(), 1);
    // At the top value the handle's lower anchor is at 0.8, so the handle has the upper fifth of
    // the bar.
    EXPECT_NEAR(handle->anchorMin().y, 0.8f, 1e-5);
    // The value is already 1, so this raises no second event.
    bar->SetValue(1);
    EXPECT_EQ(seen, std::vector<float>{1});
}

TEST_F(UiFixture, DrawListKeepsOrderAndCarriesEffectiveAlpha) {
    auto* group = Element("Group", {0, 0}, {100, 100});
    group->AddComponent<GroupOpacity>()->SetAlpha(0.5f);
    auto* a = Make<UIImage>("A", {0, 0}, {100, 100}, &group->transform());
    a->SetRendererAlpha(0.5f);
    auto* label = Make<Text>("Label", {0, 0}, {100, 100}, &group->transform());
    // The visible text is "Hi there". The space yields no glyph, which leaves 7, and glyph 2 is
    // the t that begins the red run.
    label->SetText("Hi <color=#FF0000>there</color>");
    // A graphic with alpha 0 is left out of the list, so only A and the label remain.
    Make<UIImage>("Hidden", {0, 0}, {10, 10})->SetAlpha(0);
    UiDrawList list;
    BuildUiDrawList(list);
    ASSERT_EQ(list.canvases.size(), 1u);
    ASSERT_EQ(list.canvases[0].items.size(), 2u);
    const auto& quad = std::get<UiQuad>(list.canvases[0].items[0]);
    // The group's 0.5 times the renderer alpha of 0.5, with the image's own colour opaque.
    EXPECT_FLOAT_EQ(quad.color.a, 0.25f);
    // Corners are in screen pixels: 360 - 50 = 310 and 640 - 50 = 590.
    EXPECT_NEAR(quad.corners[0].x, 310, 1e-3);
    EXPECT_NEAR(quad.corners[0].y, 590, 1e-3);
    const auto& run = std::get<UiGlyphRun>(list.canvases[0].items[1]);
    EXPECT_FLOAT_EQ(run.color.a, 0.5f);
    EXPECT_EQ(run.layout->glyphs.size(), 7u);
    // A tag colour replaces the text's colour but still takes the run's alpha, here the group's
    // 0.5.
    EXPECT_EQ(run.ColorOf(run.layout->glyphs[2]), Color(1, 0, 0, 0.5f));
    // An unchanged frame reuses the layout.
    const int before = label->layoutCount();
    BuildUiDrawList(list);
    EXPECT_EQ(label->layoutCount(), before);
}

TEST_F(UiFixture, GroupAlphaAndGraphicColourAnimateByFieldName) {
    auto* g = Element("G", {0, 0}, {10, 10})->AddComponent<GroupOpacity>();
    auto* img = Make<UIImage>("I", {0, 0}, {10, 10});
    EXPECT_TRUE(SetFieldValue(*g, "alpha", Value(0.3f)));
    EXPECT_FLOAT_EQ(g->alpha(), 0.3f);
    EXPECT_TRUE(SetFieldValue(*img, "color", Value(Color(0, 1, 0, 0.5f))));
    // Alpha is a field of its own that writes into the colour. Set after the colour, it replaces
    // the 0.5 and leaves red, green and blue alone; in the reverse order the colour's alpha would
    // win.
    EXPECT_TRUE(SetFieldValue(*img, "alpha", Value(0.75f)));
    EXPECT_EQ(img->color(), Color(0, 1, 0, 0.75f));
    EXPECT_TRUE(InvokeOperation(*img, "SetAlpha", Value(0.1f)));
    EXPECT_FLOAT_EQ(img->alpha(), 0.1f);
}

// The bodies stay empty because the tests read both handlers through typed pointers and look up
// none of their fields or operations by name.
KORVEL_REGISTER(Halver) {}
KORVEL_REGISTER(Recorder) {}

}  // namespace
}  // namespace engine
