// Rectangular masks: the clip rectangle they give the items below them (nested, disabled,
// rotated, kept across frames) and the touches they cut.
#include "engine/ui/rect_mask.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/math/quat.h"
#include "engine/ui/draw_list_builder.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// The clip of every item the graphic on `object` gave this frame (all must agree).
std::optional<Rect> ClipOfItems(const SceneObject& object, std::size_t expectItems = 1) {
    // Brings the list up to date first, so a change made just before the call is seen.
    const UiDrawList& list = UpdateUiDrawList();
    EXPECT_EQ(list.canvases.size(), 1u);
    std::optional<Rect> clip;
    std::size_t seen = 0;
    const Graphic* g = object.GetComponent<Graphic>();
    for (const UiDrawItem& item : list.canvases[0].items) {
        const bool isText = dynamic_cast<const Text*>(g) != nullptr;
        // Items carry no owner, so they are matched by kind: a glyph run belongs to the object if
        // its graphic is a Text, a quad if its colour equals the graphic's DrawColor. A scene must
        // therefore hold one Text at most and give the image under test a colour of its own.
        const bool mine = std::holds_alternative<UiGlyphRun>(item)
                              ? isText
                              : !isText && std::get<UiQuad>(item).color == g->DrawColor();
        if (!mine) continue;
        const auto& c = std::visit([](const auto& it) { return it.clip; }, item);
        if (seen++ > 0) {
            EXPECT_EQ(c, clip) << "items of one graphic share its clip";
        }
        clip = c;
    }
    // Without this count, an object that gave no items would look the same as one whose items have
    // no clip.
    EXPECT_EQ(seen, expectItems);
    return clip;
}

void ExpectRect(const std::optional<Rect>& got, const std::optional<Rect>& want) {
    // Presence is compared first, so past the early return both optionals hold a value.
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want) return;
    EXPECT_NEAR(got->x, want->x, 1e-3);
    EXPECT_NEAR(got->y, want->y, 1e-3);
    EXPECT_NEAR(got->width, want->width, 1e-3);
    EXPECT_NEAR(got->height, want->height, 1e-3);
}

// Outer mask 200 x 200 at the centre (screen 260..460 x 540..740), Inner mask 100 x 300 inside
// it shifted right (screen 310..410 x 490..790) and a red Child 200 x 100 in Inner.
class MaskFixture : public UiFixture {
  public:
    using UiFixture::world;  // the cases' changes add objects
    void SetUp() override {
        UiFixture::SetUp();
        Build();
    }
    // A fresh world with the masks, for one case of a table.
    void Rebuild() {
        // The old World goes before SetUp makes the next one, so the two do not overlap. Build
        // then replaces the pointers, which would otherwise point into the destroyed World.
        world.reset();
        UiFixture::SetUp();
        Build();
    }
    void Build() {
        outer = Element("Outer", {0, 0}, {200, 200});
        outerMask = outer->AddComponent<RectMask>();
        inner = Element("Inner", {0, 0}, {100, 300}, &outer->transform());
        innerMask = inner->AddComponent<RectMask>();
        child = Make<UIImage>("Child", {100, 0}, {200, 100}, &inner->transform());
        // The colour by which ClipOfItems recognises this quad.
        child->SetColor(Color{1, 0, 0, 1});
    }
    SceneObject* outer = nullptr;
    SceneObject* inner = nullptr;
    RectMask* outerMask = nullptr;
    RectMask* innerMask = nullptr;
    UIImage* child = nullptr;
};

TEST_F(MaskFixture, ItemsClipToTheIntersectionOfTheEnabledMasksAbove) {
    // An empty clip means the items are drawn unclipped, which differs from a clip of zero width.
    struct Case {
        const char* name;
        std::function<void(MaskFixture&)> change;
        std::optional<Rect> clip;
    };
    // First row: x runs from max(260, 310) to min(460, 410), giving 310 and width 100; y runs from
    // max(540, 490) to min(740, 790), giving 540 and height 200.
    const Case cases[] = {
        {"nested masks intersect", [](MaskFixture&) {}, Rect{310, 540, 100, 200}},
        {"outer disabled", [](MaskFixture& f) { f.outerMask->SetEnabled(false); },
         Rect{310, 490, 100, 300}},
        {"inner disabled", [](MaskFixture& f) { f.innerMask->SetEnabled(false); },
         Rect{260, 540, 200, 200}},
        {"both disabled",
         [](MaskFixture& f) {
             f.outerMask->SetEnabled(false);
             f.innerMask->SetEnabled(false);
         },
         std::nullopt},
        {"the mask moves",
         [](MaskFixture& f) {
             f.outer->GetComponent<UIRect>()->SetAnchoredPosition({-100, 0});
             // Inner moves along with its parent; with its mask off, the result is Outer's
             // rectangle alone, 260 - 100 = 160.
             f.innerMask->SetEnabled(false);
         },
         Rect{160, 540, 200, 200}},
        {"the mask resizes, the child stays",
         [](MaskFixture& f) {
             f.outer->GetComponent<UIRect>()->SetSizeDelta({100, 200});
             f.innerMask->SetEnabled(false);
         },
         Rect{310, 540, 100, 200}},
        {"a rotated mask clips to its screen bounds",
         [](MaskFixture& f) {
             f.innerMask->SetEnabled(false);
             // The clip stays axis-aligned. A square of side 200 turned by 45 degrees reaches half
             // its diagonal, 141.42, from the centre (360, 640).
             f.outer->transform().SetLocalRotation(Quat::Euler(0, 0, 45));
         },
         Rect{360 - 141.4214f, 640 - 141.4214f, 282.8427f, 282.8427f}},
        {"a mask on a plain transform clips nothing",
         [](MaskFixture& f) {
             f.innerMask->SetEnabled(false);
             f.outerMask->SetEnabled(false);
             // Plain has no UIRect to take a rectangle from. The other two masks are off, so a
             // clip could come from this one alone.
             SceneObject* plain = f.world->CreateObject("Plain", &f.inner->transform());
             plain->AddComponent<RectMask>();
             f.child->transform().SetParent(&plain->transform());
         },
         std::nullopt},
        {"disjoint masks leave nothing",
         [](MaskFixture& f) {
             // Inner now spans x 710..810, past Outer's right edge at 460. The width stops at 0
             // instead of going negative, and x keeps the larger left edge.
             f.inner->GetComponent<UIRect>()->SetAnchoredPosition({400, 0});
         },
         Rect{710, 540, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes would otherwise pile up from one row to the next.
        Rebuild();
        ClipOfItems(child->sceneObject());  // a first frame, so the change meets a kept list
        c.change(*this);
        ExpectRect(ClipOfItems(child->sceneObject()), c.clip);
    }
}

TEST_F(MaskFixture, TextRunsClipAndAMaskComesBackWhenEnabledAgain) {
    auto* label = Make<Text>("Label", {0, 0}, {300, 40}, &inner->transform());
    label->SetText("Clipped");
    ExpectRect(ClipOfItems(label->sceneObject()), Rect{310, 540, 100, 200});
    outerMask->SetEnabled(false);
    innerMask->SetEnabled(false);
    ExpectRect(ClipOfItems(label->sceneObject()), std::nullopt);
    outerMask->SetEnabled(true);
    // Inner stays off, so the clip is Outer's full 200 x 200 and not the first intersection.
    ExpectRect(ClipOfItems(label->sceneObject()), Rect{260, 540, 200, 200});
}

TEST_F(MaskFixture, TouchesOnTheClippedPartFallThrough) {
    // Leaves Outer as the one mask that cuts touches.
    innerMask->SetEnabled(false);
    auto* back = Make<UIImage>("Back", {0, 0}, {720, 1280});
    // Added last, Back would otherwise lie on top and take the touches.
    back->transform().SetSiblingIndex(0);  // drawn first, under the masks
    struct Case {
        const char* name;
        Vec2 fromCentre;
        const Graphic* hit;
    };
    // Child spans x 0..200 from the centre; Outer's mask ends at 100.
    const Case cases[] = {
        {"inside mask and child", {50, 0}, child},
        {"child, but masked away", {150, 0}, back},
        {"beyond both", {250, 0}, back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RaycastUi(Screen(c.fromCentre)), c.hit);
    }
    outerMask->SetEnabled(false);
    EXPECT_EQ(RaycastUi(Screen({150, 0})), child) << "no mask: the whole child takes touches";
}

}  // namespace
}  // namespace engine
