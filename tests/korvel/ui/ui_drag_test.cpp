// UIDrag: pointer events re-published with the delta in canvas units, written into the event data
// so that later listeners see the converted value.
#include "korvel/ui/ui_drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

using UiWidgetsTest = testing::UiWidgetsTest;

// The delta seen by UIDrag's listeners is checked by two routes. A table of canvas scales calls
// OnDrag directly and reads the result both from the listeners and from the event data passed in.
// One further test sends a press, three moves and a release through the event system and records
// the order of the events with their y deltas. A DragCase holds the canvas scale, whether the
// widget converts, and the x delta expected from an input of 10.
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
    // The second listener is the same on purpose: at canvas scale 2 both must see 5, while a
    // conversion per listener would hand 2.5 to this one.
    drag->onDrag.AddListener([&](engine::PointerEventData& e) { seen.push_back(e.delta.x); });
    engine::PointerEventData data;
    data.delta = {10, 4};
    drag->OnDrag(data);
    EXPECT_EQ(seen, (std::vector<float>{GetParam().expected, GetParam().expected}));
    EXPECT_EQ(data.delta.x, GetParam().expected);
}

// With conversion on, 10 / 2 = 5 and 10 / 1 = 10; with it off, 10 stays 10 although the canvas
// scale is 2.
INSTANTIATE_TEST_SUITE_P(Cases, UIDragScaleTest,
                         ::testing::Values(DragCase{"CanvasScale2", 2, true, 5},
                                           DragCase{"ScaleOff", 2, false, 10},
                                           DragCase{"CanvasScale1", 1, true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Through the event system: each listener sees each step converted once, the first step of a
// drag (which also begins it) and the release (drop and end of drag) included.
TEST_F(UiWidgetsTest, UIDragPublishesEachPointerEventOfTheEventSystemConvertedOnce) {
    canvas->SetScaleFactor(2);
    engine::SceneObject* panel = Element("DragPanel", {0, 0}, {200, 200});
    panel->AddComponent<engine::UIImage>();
    auto* drag = panel->AddComponent<UIDrag>();
    std::vector<std::string> order;
    std::vector<float> beginY, dragY, dropY, endY;
    auto record = [&](const char* name, std::vector<float>* deltas) {
        // The name and the vector pointer are captured by value because the parameters of record
        // are gone by the time an event fires. A null pointer records the order only.
        return [&order, name, deltas](engine::PointerEventData& e) {
            order.push_back(name);
            if (deltas) deltas->push_back(e.delta.y);
        };
    };
    drag->onDown.AddListener(record("down", nullptr));
    drag->onBeginDrag.AddListener(record("begin", &beginY));
    drag->onDrag.AddListener(record("drag", &dragY));
    drag->onDrop.AddListener(record("drop", &dropY));
    drag->onEndDrag.AddListener(record("end", &endY));
    world.Step();  // lays the canvas out at scale 2

    const engine::Vec2 start = Screen({0, 0});
    events->ProcessPointer(start, true, true, false);
    float y = 0;
    for (float step : {40.0f, 20.0f, 30.0f}) {
        // ProcessPointer takes positions, not steps, so y keeps the running offset: 40, 60, 90,
        // and 100 at the release.
        y += step;
        events->ProcessPointer(start + engine::Vec2{0, y}, false, true, false);
    }
    events->ProcessPointer(start + engine::Vec2{0, y + 10}, false, false, true);
    // The first move gives both begin and drag, and the release still moves 10 pixels, so a fourth
    // drag comes before drop and end.
    EXPECT_EQ(order, (std::vector<std::string>{"down", "begin", "drag", "drag", "drag", "drag",
                                               "drop", "end"}));
    EXPECT_EQ(beginY, std::vector<float>{20});
    // Begin and the first drag both see 40 / 2 = 20; a second conversion would start this list at
    // 10. In the same way the release gives 5 to drag, drop and end alike.
    EXPECT_EQ(dragY, (std::vector<float>{20, 10, 15, 5}));  // screen pixels / 2
    EXPECT_EQ(dropY, std::vector<float>{5});
    EXPECT_EQ(endY, std::vector<float>{5});
}

}  // namespace
}  // namespace korvel
