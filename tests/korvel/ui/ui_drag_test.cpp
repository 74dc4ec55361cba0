// UIDrag: pointer events re-published with the delta in canvas units, written into the event data
// so that later listeners see the converted value.
#include "korvel/ui/ui_drag.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

using UiWidgetsTest = testing::UiWidgetsTest;

struct DragCase {
    const char* name;
    float canvasScale;
    bool scale;
    float expected;
};

class UIDragScaleTest : public testing::UiWidgetsTest,
                        public ::testing::WithParamInterface<DragCase> {};

TEST_P(UIDragScaleTest, DeltaReachesListenersInCanvasUnits) {
    canvas->SetScaleFactor(GetParam().canvasScale);
    canvas->UpdateLayout();
    engine::SceneObject* panel = Element("DragPanel", {0, 0}, {200, 200});
    panel->AddComponent<engine::UIImage>();
    auto* drag = panel->AddComponent<UIDrag>();
    drag->scale = GetParam().scale;
    std::vector<float> seen;
    drag->onDrag.AddListener([&](engine::PointerEventData& e) { seen.push_back(e.delta.x); });
    drag->onDrag.AddListener([&](engine::PointerEventData& e) { seen.push_back(e.delta.x); });
    engine::PointerEventData data;
    data.delta = {10, 4};
    drag->OnDrag(data);
    EXPECT_EQ(seen, (std::vector<float>{GetParam().expected, GetParam().expected}));
    EXPECT_EQ(data.delta.x, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UIDragScaleTest,
                         ::testing::Values(DragCase{"CanvasScale2", 2, true, 5},
                                           DragCase{"ScaleOff", 2, false, 10},
                                           DragCase{"CanvasScale1", 1, true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiWidgetsTest, UIDragPublishesEachPointerEventOfTheEventSystem) {
    canvas->SetScaleFactor(2);
    engine::SceneObject* panel = Element("DragPanel", {0, 0}, {200, 200});
    panel->AddComponent<engine::UIImage>();
    auto* drag = panel->AddComponent<UIDrag>();
    std::vector<std::string> order;
    std::vector<float> dragY;
    drag->onDown.AddListener([&](engine::PointerEventData&) { order.push_back("down"); });
    drag->onBeginDrag.AddListener([&](engine::PointerEventData&) { order.push_back("begin"); });
    drag->onDrag.AddListener([&](engine::PointerEventData& e) {
        order.push_back("drag");
        dragY.push_back(e.delta.y);
    });
    drag->onEndDrag.AddListener([&](engine::PointerEventData&) { order.push_back("end"); });
    world.Step();  // lays the canvas out at scale 2

    const engine::Vec2 start = Screen({0, 0});
    events->ProcessPointer(start, true, true, false);
    events->ProcessPointer(start + engine::Vec2{0, 40}, false, true, false);
    events->ProcessPointer(start + engine::Vec2{0, 60}, false, true, false);
    events->ProcessPointer(start + engine::Vec2{0, 60}, false, false, true);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "down");
    EXPECT_EQ(order[1], "begin");
    EXPECT_EQ(order.back(), "end");
    ASSERT_FALSE(dragY.empty());
    EXPECT_FLOAT_EQ(dragY.back(), 10.0f);  // 20 screen pixels on a canvas of scale 2
}

}  // namespace
}  // namespace korvel
