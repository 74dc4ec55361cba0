// AboutPage: the card's drag collected between fixed steps and clamped to [minY, maxY], the
// scrollbar following it and moving it, the reset on entry, its buttons and the backdrop.
#include "korvel/app/about_page.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/korvel/app/pages_fixture.h"

namespace korvel::test {
namespace {

class AboutPageTest : public PagesTest {
  protected:
    // Returns void because ASSERT macros need it. A failure here ends only this helper, not the
    // test that called it.
    void Enter() {
        BuildScene();
        ASSERT_TRUE(PageManager::PageTransition("AboutPage"));
        Settle();
        ASSERT_EQ(PageManager::CurrentPage(), about);
    }
    // Hands the event straight to the drag handler with just a vertical delta. The card does not
    // move yet; the amount waits in dragY() until the next fixed step.
    void DragBy(float dy) {
        engine::PointerEventData e;
        e.delta = {0, dy};
        drag->OnDrag(e);
    }
    // Runs frames until at least one fixed step has run.
    void OneFixedStep() {
        // A frame may run no fixed step at all, so the loop watches fixedTime. Exact comparison
        // works because the value stays untouched until a step runs.
        const double fixed = world->time().fixedTime;
        while (world->time().fixedTime == fixed) Frames(1);
    }
};

// -150 is the lower limit of the card and corresponds to scrollbar value 0.
TEST_F(AboutPageTest, EnteringPutsTheCardAtRestAndFadesTheBackdropIn) {
    Enter();
    EXPECT_EQ(card->anchoredPosition(), (engine::Vec2{0, -150}));
    EXPECT_EQ(scrollbar->value(), 0.0f);
    EXPECT_FLOAT_EQ(backdrop->alpha(), 1.0f);
}

// The expected position is fromY + dragY clamped to [-150, 305], and the scrollbar value is (toY +
// 150) / 455. For "Inside", 0 + 50 = 50 gives 200 / 455, about 0.44.
struct CardCase {
    const char* name;
    float fromY;
    float dragY;
    float toY;
    float scroll;
};

class AboutCardTest : public AboutPageTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(AboutCardTest, OneFixedStepMovesTheCardWithinItsLimits) {
    Enter();
    card->SetAnchoredPosition({0, GetParam().fromY});
    DragBy(GetParam().dragY);
    OneFixedStep();
    EXPECT_FLOAT_EQ(card->anchoredPosition().y, GetParam().toY);
    EXPECT_EQ(card->anchoredPosition().x, 0.0f);
    EXPECT_NEAR(scrollbar->value(), GetParam().scroll, 1e-5);
    // The whole drag is used up even when clamped. From 200 a drag of 500 would reach 700; the 395
    // beyond the limit are dropped, not kept for the next step.
    EXPECT_EQ(about->dragY(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AboutCardTest,
                         ::testing::Values(CardCase{"ClampedAtTheTop", 200, 500, 305, 1.0f},
                                           CardCase{"ClampedAtTheBottom", -100, -500, -150, 0.0f},
                                           CardCase{"Inside", 0, 50, 50, 200.0f / 455.0f},
                                           CardCase{"ExactlyAtTheTop", 300, 5, 305, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// 20 + 25 - 5 = 40 moves the card from -150 to -110. The single scrollbar notification shows that
// the drags were applied as one move.
TEST_F(AboutPageTest, SeveralDragsBetweenFixedStepsAddUpIntoOneMove) {
    Enter();
    std::vector<float> seen;
    scrollbar->onValueChanged().AddListener([&](float v) { seen.push_back(v); });
    DragBy(20);
    DragBy(25);
    DragBy(-5);
    EXPECT_EQ(about->dragY(), 40.0f);
    OneFixedStep();
    EXPECT_FLOAT_EQ(card->anchoredPosition().y, -110.0f);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AboutPageTest, ScrollbarMovesTheCard) {
    Enter();
    // The x of 40 is there to show that scrolling also puts the card back to x = 0.
    card->SetAnchoredPosition({40, 0});
    engine::ScopedLogCapture log;
    // The reverse mapping: -150 + 1 * 455 = 305, the upper limit.
    scrollbar->SetValue(1.0f);
    EXPECT_EQ(card->anchoredPosition(), (engine::Vec2{0, 305}));
    EXPECT_TRUE(log.Contains("305"));
    // Unclamped, 2 would put the card at -150 + 910 = 760.
    about->ScrollTo(2.0f);  // clamped
    EXPECT_EQ(card->anchoredPosition(), (engine::Vec2{0, 305}));
}

TEST_F(AboutPageTest, ReenteringAfterScrollingResetsTheCard) {
    Enter();
    DragBy(300);
    OneFixedStep();
    // Makes sure the card really moved, to -150 + 300 = 150; otherwise the reset below would be
    // checked on a card already at rest.
    ASSERT_GT(scrollbar->value(), 0.0f);
    PageManager::PageTransition("ScanOverlay");
    Settle();
    PageManager::PageTransition("AboutPage");
    Settle();
    EXPECT_EQ(card->anchoredPosition(), (engine::Vec2{0, -150}));
    EXPECT_EQ(scrollbar->value(), 0.0f);
}

TEST_F(AboutPageTest, ContactButtonReportsThenOpensTheContactPage) {
    Enter();
    // Drops what was recorded while entering the page, so the checks below see only what the
    // button press causes.
    platform::android::ClearRecorded();
    Press(drag, "ContactButton");
    const auto sent = Events("Sent to site");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Property(sent[0], "Webpage"), "Contact Page: https://www.owner.example/contact/");
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.owner.example/contact/"});
}

// Covers the ways off the page: the menu opens as a popup over it, while the back key and the scan
// label both lead to the overlay. The page is entered again before the label is pressed, because
// the back key has already left it.
TEST_F(AboutPageTest, ButtonsAndBackKeyNavigate) {
    Enter();
    Press(about, "MenuButton");
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), menu);
    PageManager::CloseModalPopup(menu);
    Settle();
    BackKey();
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), overlay);  // back through the history
    EXPECT_FLOAT_EQ(backdrop->alpha(), 0.0f) << "the backdrop left with the page";
    PageManager::PageTransition("AboutPage");
    Settle();
    Press(drag, "ScanLabel");
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
}

// At 60 frames a second one frame in six has no 0.02 s fixed step; a press in such a frame waits
// for the next fixed step instead of being lost. Presses in twelve consecutive frame positions.
TEST_F(AboutPageTest, EveryBackPressIsTakenAtTheNextFixedStep) {
    Enter();
    int withoutFixedStep = 0;
    // Fixed steps come five to every six frames, so twelve offsets span two full cycles of that
    // pattern.
    for (int offset = 0; offset < 12; ++offset) {
        // The first round uses the page opened by Enter; later ones must reopen it, since each
        // back press leaves it.
        if (offset > 0) {
            ASSERT_TRUE(PageManager::PageTransition("AboutPage"));
            Settle();
            ASSERT_EQ(PageManager::CurrentPage(), about);
        }
        Frames(offset);
        // Read just before the press so that the next frame can be classed as one with or without
        // a fixed step.
        const double fixed = world->time().fixedTime;
        engine::Input::QueueKeyPress(engine::Key::Escape);
        Frames(1);
        if (world->time().fixedTime == fixed) ++withoutFixedStep;
        // Runs on to a further fixed step even if the press frame had one. The transition is
        // checked before Settle, which would let it finish.
        OneFixedStep();
        EXPECT_TRUE(PageManager::InTransition()) << "press at offset " << offset << " was lost";
        Settle();
        EXPECT_EQ(PageManager::CurrentPage(), overlay) << "offset " << offset;
    }
    // Settling shifts the frame pattern between rounds, so the offsets alone do not prove that the
    // case under test occurred.
    EXPECT_GE(withoutFixedStep, 1) << "no press fell in a frame without a fixed step";
}

}  // namespace
}  // namespace korvel::test
