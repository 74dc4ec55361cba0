// Sub-group fades of a page: activation of inactive groups, proportional times, the step that
// reaches 0 deactivating the group, and cross-fades between panels.
#include <gtest/gtest.h>

#include "korvel/app/page.h"
#include "tests/korvel/app/korvel_fixture.h"
#include "tests/korvel/app/probe_page.h"

namespace korvel::test {
namespace {

// Runs fades on two panels below a page and checks alpha, activation and the page's shownGroup
// around the frame where each fade should end. A frame lasts 1/60 s, so a fade of 0.5 s takes 30
// frames; several tests stop one frame short and then step once more to pin the end exactly. Both
// panels start active, and a test that needs a hidden one deactivates it first.
class PageFadesTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        engine::SceneObject* o = Make("Gate", nullptr, false);
        o->AddComponent<engine::GroupOpacity>();
        page = o->AddComponent<ProbePage>();
        o->SetActive(true);
        first = Panel("Birthday");
        second = Panel("Sorry");
    }
    engine::GroupOpacity* Panel(const std::string& name) {
        engine::SceneObject* o = Make(name, &page->sceneObject());
        return o->AddComponent<engine::GroupOpacity>();
    }
    ProbePage* page = nullptr;
    engine::GroupOpacity* first = nullptr;
    engine::GroupOpacity* second = nullptr;
};

TEST_F(PageFadesTest, FadeOutOnAnInactiveGroupDoesNothing) {
    first->sceneObject().SetActive(false);
    // An alpha that is neither 0 nor 1, so that any write by the fade would show.
    first->SetAlpha(0.7f);
    EXPECT_FALSE(page->FadeOut(first, 0.5f));
    Frames(40);
    EXPECT_EQ(first->alpha(), 0.7f);
    EXPECT_FALSE(first->sceneObject().activeSelf());
}

TEST_F(PageFadesTest, FadeInOnAnInactiveGroupActivatesItFromZero) {
    first->sceneObject().SetActive(false);
    // Set to 1 so that the 0 read after the call proves that FadeIn reset it.
    first->SetAlpha(1);
    engine::RoutineHandle h = page->FadeIn(first, 0.5f);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_EQ(first->alpha(), 0.0f);
    Frames(29);
    EXPECT_LT(first->alpha(), 1.0f);
    Frames(1);
    EXPECT_EQ(first->alpha(), 1.0f);
    EXPECT_FALSE(h.running());
}

TEST_F(PageFadesTest, FadeInOfAVisibleGroupTakesOneFrame) {
    // The time shrinks with the alpha still to go, and here nothing is left. The routine still
    // runs until the next frame, so the handle can be waited on as usual.
    engine::RoutineHandle h = page->FadeIn(first, 0.5f);
    EXPECT_TRUE(h.running());
    Frames(1);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(first->alpha(), 1.0f);
}

TEST_F(PageFadesTest, FadeOutDeactivatesTheGroupOnTheStepThatReachesZero) {
    page->FadeTransition(nullptr, first, 0.2f);  // makes `first` the shown group
    // The fade-in took half of 0.2 s, 6 frames, so the 10 frames above are enough.
    Frames(10);
    ASSERT_EQ(page->shownGroup(), first);
    first->SetAlpha(0.5f);
    page->FadeOut(first, 0.4f);  // 0.4 s x 0.5 = 12 frames
    Frames(11);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_GT(first->alpha(), 0.0f);
    Frames(1);
    EXPECT_EQ(first->alpha(), 0.0f);
    EXPECT_FALSE(first->sceneObject().activeSelf());
    // A plain FadeOut also clears the shown group when it hides it.
    EXPECT_EQ(page->shownGroup(), nullptr);
}

TEST_F(PageFadesTest, FadeTransitionFadesOutForHalfTheTimeThenFadesTheOtherIn) {
    first->SetAlpha(0.5f);  // the out half is not scaled by the alpha
    second->sceneObject().SetActive(false);
    page->FadeTransition(first, second, 1.0f);
    EXPECT_EQ(page->shownGroup(), nullptr);
    // Half of 1 s is 30 frames. Scaled by the alpha of 0.5 it would be 15, and the first group
    // would already be gone here.
    Frames(29);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_FALSE(second->sceneObject().activeSelf());
    Frames(1);
    EXPECT_FALSE(first->sceneObject().activeSelf());
    EXPECT_TRUE(second->sceneObject().activeSelf());
    // The step that hides the first group activates the second at 0, whose own 30 frames begin
    // after it.
    EXPECT_EQ(second->alpha(), 0.0f);
    EXPECT_EQ(page->shownGroup(), second);
    Frames(30);
    EXPECT_EQ(second->alpha(), 1.0f);
}

TEST_F(PageFadesTest, FadeTransitionWithOneSideMissingFadesOnlyTheOther) {
    second->sceneObject().SetActive(false);
    page->FadeTransition(nullptr, second, 0.4f);
    EXPECT_EQ(page->shownGroup(), second);
    // Half of 0.4 s is 12 frames: the missing side doesn't give its half to the other.
    Frames(12);
    EXPECT_EQ(second->alpha(), 1.0f);

    page->FadeTransition(second, nullptr, 0.4f);
    // Cleared at the call, though the group stays active until its 12 frames are over.
    EXPECT_EQ(page->shownGroup(), nullptr);
    Frames(12);
    EXPECT_FALSE(second->sceneObject().activeSelf());
}

TEST_F(PageFadesTest, NullGroupMeansThePagesOwnGroup) {
    page->SetAlpha(0.25f);
    page->FadeOut(nullptr, 0.4f);
    // The time scales with the alpha: 0.4 s x 0.25 = 0.1 s, or 6 frames. The end of the fade then
    // deactivates the page object itself.
    Frames(6);
    EXPECT_EQ(page->alpha(), 0.0f);
    EXPECT_FALSE(page->sceneObject().activeSelf());
}

}  // namespace
}  // namespace korvel::test
