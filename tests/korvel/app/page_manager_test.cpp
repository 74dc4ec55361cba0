// Page manager: collecting and initialising pages, the first page, navigation stacks and
// refusals, the back key, next page, popups over page transitions, canvas clean-up, the backdrop,
// look-up errors and manager registration.
#include "korvel/app/page_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "korvel/tween/ui_fader.h"
#include "tests/korvel/app/korvel_fixture.h"
#include "tests/korvel/app/probe_page.h"

namespace korvel::test {
namespace {

using Pages = std::vector<Page*>;

// The same scene serves every test here, but no manager, because a manager collects its pages when
// it becomes active; tests start one with StartManager after adjusting the scene. p and q are
// popups, the other four are full-screen pages, and s sits alone on the second canvas.
class PageManagerTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        uiCanvas = Make("UICanvas");
        backdropObject = Make("Backdrop", uiCanvas);
        backdropObject->AddComponent<engine::GroupOpacity>();
        backdropObject->AddComponent<UIFader>();
        // Created out of sibling order: the manager sorts by sibling index.
        b = AddPage("B", uiCanvas);
        a = AddPage("A", uiCanvas);
        // The backdrop has sibling index 0, b has 1 and a has 2 at this point. Moving a to 1
        // pushes b to 2, so the canvas reads Backdrop, A, B and then C, P, Q as they are added.
        a->transform().SetSiblingIndex(1);
        c = AddPage("C", uiCanvas);
        p = AddPage("P", uiCanvas, true);
        q = AddPage("Q", uiCanvas, true);
        secondary = Make("Secondary");
        s = AddPage("S", secondary);
    }

    ProbePage* AddPage(const std::string& name, engine::SceneObject* canvas, bool popup = false) {
        // Pages are made inactive, so a test that needs one visible before the manager starts has
        // to activate it itself.
        engine::SceneObject* o = Make(name, canvas, false);
        o->AddComponent<engine::GroupOpacity>();
        auto* page = o->AddComponent<ProbePage>();
        page->isPopup = popup;
        return page;
    }

    PageManager* StartManager(const std::string& first = "", const std::string& name = "Manager") {
        // The object stays inactive until its fields are set. Activation makes the manager collect
        // its pages and open the first one, so activating it earlier would let it run with no
        // canvases and no first page.
        engine::SceneObject* o = Make(name, nullptr, false);
        auto* m = o->AddComponent<PageManager>();
        // The canvas order carries over to the page list: the pages of uiCanvas come first and s
        // from the second canvas comes last.
        m->canvases = {uiCanvas, secondary};
        m->firstPage = first;
        o->SetActive(true);
        return m;
    }

    // Long enough for any out-fade plus in-fade.
    void Settle() { Frames(70); }

    // Needs a manager with no page transition under way, since a second one is refused. A failed
    // ASSERT leaves this helper alone; the calling test goes on.
    void Open(Page* page) {
        ASSERT_TRUE(PageManager::PageTransition(page));
        Settle();
    }

    engine::SceneObject* uiCanvas = nullptr;
    engine::SceneObject* secondary = nullptr;
    engine::SceneObject* backdropObject = nullptr;
    ProbePage *a = nullptr, *b = nullptr, *c = nullptr, *p = nullptr, *q = nullptr, *s = nullptr;
};

TEST_F(PageManagerTest, CollectsPagesByCanvasAndSiblingOrderAndInitialisesAndHidesThem) {
    // Three pages are switched on beforehand, so the check that they end up inactive shows the
    // manager hiding them. The other pages were inactive anyway.
    for (ProbePage* page : {a, b, s}) page->sceneObject().SetActive(true);
    PageManager* m = StartManager();
    EXPECT_EQ(PageManager::Instance(), m);
    // Popups share the list with the full pages. B was created before A but follows it here,
    // because sibling order decides within a canvas.
    EXPECT_EQ(PageManager::pageList(), (Pages{a, b, c, p, q, s}));
    EXPECT_EQ(PageManager::backdrop(), backdropObject);
    for (ProbePage* page : {a, b, c, p, q, s}) {
        EXPECT_EQ(page->initialized, 1) << page->name();
        EXPECT_FALSE(page->sceneObject().activeSelf()) << page->name();
    }
    // Switching the manager's object off and on runs the initialisation again over the same pages,
    // hence the count of 2.
    m->sceneObject().SetActive(false);
    m->sceneObject().SetActive(true);
    EXPECT_EQ(a->initialized, 2);
}

TEST_F(PageManagerTest, FirstPageFadesInFromAlphaZeroOverHalfASecond) {
    StartManager("B");
    Frames(1);
    EXPECT_TRUE(b->sceneObject().activeSelf());
    // One frame out of thirty has passed, so the alpha has hardly left zero. A page that showed at
    // full opacity before fading would fail here.
    EXPECT_LT(b->alpha(), 0.02f);
    EXPECT_TRUE(PageManager::InTransition());
    // A page becomes current when its in-fade ends, not when it appears, so there is no current
    // page during the opening fade.
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    Frames(15);  // a quarter second in: half-way up the S-curve
    EXPECT_NEAR(b->alpha(), 0.5f, 0.06f);
    // 1 + 15 + 13 = 29 frames, one short of the 30-frame fade, so the page is not current yet. The
    // next two frames make 31 and carry it past the end.
    Frames(13);
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    Frames(2);
    EXPECT_EQ(PageManager::CurrentPage(), b);
    EXPECT_EQ(b->alpha(), 1.0f);
    EXPECT_FALSE(PageManager::InTransition());
    EXPECT_EQ(PageManager::pageStack(), Pages{b});
    // ResetPage runs once per opening, not once per frame or per fade.
    EXPECT_EQ(b->resets, 1);
}

TEST_F(PageManagerTest, EmptyFirstPageOpensNothing) {
    // An empty name means that no page is wanted, so the stack stays empty and does not hold a
    // null entry.
    StartManager("");
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    EXPECT_TRUE(PageManager::pageStack().empty());
    for (ProbePage* page : {a, b, c, p, q, s}) EXPECT_FALSE(page->sceneObject().activeSelf());
}

TEST_F(PageManagerTest, TheOutPageIsHiddenBeforeTheInPageShows) {
    StartManager("A");
    Settle();
    PageManager::PageTransition(b);
    // 15 frames are half of the 30-frame out-fade, and the in-page has to wait until that fade is
    // over.
    Frames(15);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    EXPECT_FALSE(b->sceneObject().activeSelf());
    EXPECT_EQ(PageManager::CurrentPage(), a);  // still the old page while it fades out
    // 15 + 17 = 32 frames, just past the out-fade. The pages have swapped, and from here until b's
    // own fade ends neither of them is current.
    Frames(17);
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_TRUE(b->sceneObject().activeSelf());
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), b);
}

TEST_F(PageManagerTest, BackKeyReturnsOnePageThenSendsTheAppToTheBackground) {
    StartManager("A");
    Settle();
    Open(b);
    EXPECT_EQ(PageManager::pageStack(), (Pages{a, b}));
    // The stack goes from {a, b} to {a}: the page being left is taken off, and the page returned
    // to is not pushed a second time.
    EXPECT_TRUE(PageManager::PreviousPage());
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), a);
    EXPECT_EQ(PageManager::pageStack(), Pages{a});
    EXPECT_FALSE(b->sceneObject().activeSelf());

    // With one page left there is nothing to go back to. The call returns false and asks Android
    // to move the task to the back, while the root page stays on the stack and on the screen.
    EXPECT_FALSE(PageManager::PreviousPage());
    Settle();
    EXPECT_EQ(PageManager::pageStack(), Pages{a});
    EXPECT_EQ(PageManager::CurrentPage(), a);
    const auto calls = platform::android::Recorded();
    // A single record also shows that the first PreviousPage, which had a page to return to, did
    // not send the app to the background.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (platform::android::RecordedCall{"moveTaskToBack", "true"}));
}

TEST_F(PageManagerTest, GoingForwardNeverPopsTheHistory) {
    StartManager("A");
    Settle();
    Open(b);
    // Opening a page that is already in the history pushes it again and does not unwind to its
    // earlier entry, so one page can be on the stack twice.
    Open(a);
    EXPECT_EQ(PageManager::pageStack(), (Pages{a, b, a}));
}

TEST_F(PageManagerTest, APageTransitionDuringAnotherIsRefusedAndSoIsTheBackKey) {
    StartManager("A");
    Settle();
    Open(b);
    ASSERT_TRUE(PageManager::PageTransition(c));
    Frames(1);
    // Both calls are turned down, not queued. The transition to c runs on undisturbed, and after
    // settling the stack shows neither another a nor a missing b.
    EXPECT_FALSE(PageManager::PageTransition(a));
    EXPECT_FALSE(PageManager::PreviousPage());
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), c);
    EXPECT_EQ(PageManager::pageStack(), (Pages{a, b, c}));
}

TEST_F(PageManagerTest, SameOrNoPagesAreAcceptedAndStartNothing) {
    StartManager("A");
    Settle();
    // Baseline for showing that none of the three calls below starts a routine.
    const size_t running = world->routines().runningCount();
    // True means that the request is acceptable, not that anything moves. When the out-page and
    // the in-page are the same, or both are null, there is nothing to fade.
    EXPECT_TRUE(PageManager::PageTransition(nullptr, nullptr));
    EXPECT_TRUE(PageManager::PageTransition(a, a));
    EXPECT_TRUE(PageManager::PageTransition(a));
    EXPECT_EQ(world->routines().runningCount(), running);
    EXPECT_FALSE(PageManager::InTransition());
    Settle();
    EXPECT_EQ(PageManager::pageStack(), Pages{a});
    // The one reset comes from the opening as first page; asking for a again does not reset it.
    EXPECT_EQ(a->resets, 1);
}

struct NextCase {
    const char* name;
    const char* current;  // "" for none
    bool moves;
    const char* opened;
};
// Test names show the row name.
inline void PrintTo(const NextCase& c, std::ostream* os) {
    *os << c.name;
}

class NextPageTest : public PageManagerTest, public ::testing::WithParamInterface<NextCase> {};

// The row's current page is opened as the manager's first page, so an empty name gives the case
// without a current page.
TEST_P(NextPageTest, MovesOnlyToAFollowingFullPage) {
    const NextCase& k = GetParam();
    StartManager(k.current);
    Settle();
    EXPECT_EQ(PageManager::NextPage(), k.moves);
    Settle();
    Page* current = PageManager::CurrentPage();
    // A null page is compared as an empty string, so a row can expect no page without a null being
    // dereferenced.
    EXPECT_EQ(current ? current->name() : std::string(), k.opened);
}

// The page list reads A, B, C, P, Q, S. From C the next entry is the popup P, and the call stops
// there without skipping ahead to S. From S there is no next entry, and the list does not wrap
// round to A.
INSTANTIATE_TEST_SUITE_P(Cases, NextPageTest,
                         ::testing::Values(NextCase{"FromNoneOpensTheFirst", "", true, "A"},
                                           NextCase{"FromAOpensB", "A", true, "B"},
                                           NextCase{"BeforeAPopupStays", "C", false, "C"},
                                           NextCase{"AtTheLastPageStays", "S", false, "S"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageManagerTest, APopupDuringAPageTransitionStartsAtOnceAndClearsTheFlag) {
    StartManager("A");
    Settle();
    ASSERT_TRUE(PageManager::PageTransition(b));
    // Five frames in, a is still fading out, so the popup request arrives in the middle of the
    // page transition.
    Frames(5);
    EXPECT_TRUE(PageManager::InTransition());
    EXPECT_TRUE(PageManager::ShowModalPopup(p));
    EXPECT_TRUE(p->sceneObject().activeSelf());
    // Unlike a second page transition, a popup is not refused while pages change; its object is
    // active as soon as the call returns.
    EXPECT_FALSE(PageManager::InTransition());
    // The flag now reflects the popup's transition, so a further page transition is accepted.
    EXPECT_TRUE(PageManager::PageTransition(c));
    // Two settles give 140 frames, since two page transitions and a popup fade overlap here. The
    // final check covers the popup alone and says nothing about the current page.
    Settle();
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), p);
}

TEST_F(PageManagerTest, PopupsStackAndClosingTheTopShowsTheOneBelow) {
    StartManager("A");
    Settle();
    // This popup is asked for by name and the next one by pointer, which covers both forms of the
    // call.
    EXPECT_TRUE(PageManager::ShowModalPopup(std::string_view("P")));
    Settle();
    EXPECT_TRUE(PageManager::ShowModalPopup(q));
    Settle();
    EXPECT_EQ(PageManager::popupStack(), (Pages{p, q}));
    EXPECT_EQ(PageManager::CurrentPopup(), q);
    // Popups have a stack of their own, so opening two of them leaves the current page as it was.
    EXPECT_EQ(PageManager::CurrentPage(), a);
    EXPECT_TRUE(PageManager::CloseModalPopup(q));
    Settle();
    // Closing q makes the popup below it current again without another show call.
    EXPECT_EQ(PageManager::CurrentPopup(), p);
    EXPECT_FALSE(q->sceneObject().activeSelf());
    EXPECT_TRUE(PageManager::CloseModalPopup(PageManager::CurrentPopup()));
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage(), a);
    // The canvas also carries the page, so closing its last popup must not switch it off.
    EXPECT_TRUE(uiCanvas->activeSelf());
}

TEST_F(PageManagerTest, OnTopIsTheCurrentPopupOrElseTheCurrentPage) {
    StartManager("A");
    Settle();
    EXPECT_TRUE(a->IsOnTop());
    EXPECT_FALSE(b->IsOnTop());
    PageManager::ShowModalPopup(p);
    Settle();
    EXPECT_TRUE(p->IsOnTop());
    EXPECT_FALSE(a->IsOnTop());
    PageManager::CloseModalPopup(p);
    Settle();
    PageManager::PageTransition(b);
    // 30 of the 35 frames take a out, and the other 5 belong to b's in-fade. a is already hidden
    // and b is not current yet, so neither counts as on top.
    Frames(35);  // between the two fades no full-screen page is on top
    EXPECT_FALSE(a->IsOnTop());
    EXPECT_FALSE(b->IsOnTop());
    Settle();
    EXPECT_TRUE(b->IsOnTop());
}

TEST_F(PageManagerTest, LeavingASecondaryCanvasSwitchesItOffButTheMainCanvasStays) {
    // The canvas starts switched off, so the check after one frame passes only if opening S
    // switched it on. It also shows that pages on an inactive canvas are collected, or "S" would
    // not be found.
    secondary->SetActive(false);
    StartManager("S");
    Frames(1);
    EXPECT_TRUE(secondary->activeSelf());  // the in-page's canvas is switched on
    Settle();
    Open(a);
    EXPECT_FALSE(secondary->activeSelf());
    EXPECT_TRUE(uiCanvas->activeSelf());
    // a and b share a canvas. Switching off the out-page's canvas here would hide the in-page as
    // well.
    Open(b);
    EXPECT_TRUE(uiCanvas->activeSelf());
    Open(s);
    EXPECT_TRUE(secondary->activeSelf());
    EXPECT_TRUE(uiCanvas->activeSelf());  // "UICanvas" is never switched off this way
}

TEST_F(PageManagerTest, UnknownNamesLogTheErrorAndChangeNothing) {
    StartManager("A");
    Settle();
    // Capturing starts after the scene has settled, so the counts below belong to the two
    // look-ups.
    engine::ScopedLogCapture log;
    EXPECT_FALSE(PageManager::PageTransition(std::string_view("Nowhere")));
    EXPECT_FALSE(PageManager::ShowModalPopup(std::string_view("a")));  // names are case-sensitive
    EXPECT_EQ(log.Count(engine::LogType::Error, "page not found: Nowhere"), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "popup not found: a"), 1u);
    EXPECT_EQ(PageManager::GetPage("Nowhere"), nullptr);
    EXPECT_EQ(PageManager::GetPage("A"), a);
    // A transition started by mistake would need time to reach the stacks, so they are checked
    // after settling.
    Settle();
    EXPECT_EQ(PageManager::pageStack(), Pages{a});
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
}

TEST_F(PageManagerTest, ASecondManagerIsLoggedAndWins) {
    PageManager* first = StartManager();
    engine::ScopedLogCapture log;
    // The newcomer is not turned away: it replaces the registered instance. The message names both
    // objects, the earlier one first.
    PageManager* second = StartManager("", "Manager2");
    EXPECT_EQ(log.Count(engine::LogType::Error, "two page managers: Manager and Manager2"), 1u);
    EXPECT_EQ(PageManager::Instance(), second);
    EXPECT_NE(first, second);
}

TEST_F(PageManagerTest, WithoutAManagerInstanceMakesAnEmptyPersistentOne) {
    // Instance creates a manager on demand when none is registered. That one has no canvases, so
    // its page list is empty, it has no backdrop and NextPage finds nowhere to go.
    PageManager* m = PageManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "PageManager");
    EXPECT_TRUE(m->sceneObject().persistent());
    EXPECT_TRUE(PageManager::pageList().empty());
    // The second call finds the manager made by the first and does not create another.
    EXPECT_EQ(PageManager::Instance(), m);
    EXPECT_EQ(PageManager::backdrop(), nullptr);
    EXPECT_FALSE(PageManager::NextPage());
}

TEST_F(PageManagerTest, BackdropFadesInWhenShownAndOutWhenHidden) {
    PageManager* m = StartManager();
    auto* group = backdropObject->GetComponent<engine::GroupOpacity>();
    backdropObject->SetActive(false);
    // Hidden and fully transparent is the starting point, so both the activation and the rise in
    // alpha must come from HandleBackdrop.
    group->SetAlpha(0);
    m->HandleBackdrop(true);
    EXPECT_TRUE(backdropObject->activeSelf());
    // 31 frames are one more than the half-second fade takes, which is why the alpha can be
    // compared exactly.
    Frames(31);
    EXPECT_EQ(group->alpha(), 1.0f);
    m->HandleBackdrop(false);
    Frames(31);
    EXPECT_EQ(group->alpha(), 0.0f);
    EXPECT_TRUE(backdropObject->activeSelf());  // the fader never switches its object off
}

// Interleavings of show, close and the back key within the popup fades (half a second, 30
// frames). After every frame the popup stack holds each popup once, only shown ones, with
// CurrentPopup on top; once the fades are over it holds exactly the popups on the screen.
struct Step {
    const char* op;  // "ShowP", "ShowQ", "CloseP", "CloseQ" or "Back"
    // 0 lets the next step act before another frame runs. "Back" still takes one frame of its own
    // inside Do.
    int framesAfter;
};
struct InterleavingCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<const char*> shown;  // the popups on the screen at the end, bottom first
};
void PrintTo(const InterleavingCase& c, std::ostream* os) {
    *os << c.name;
}

class PopupInterleavingTest : public PageManagerTest,
                              public ::testing::WithParamInterface<InterleavingCase> {
  protected:
    // The results of the show and close calls are ignored, because the cases repeat and overlap
    // them on purpose; the stack checks decide whether the outcome is right.
    void Do(const std::string& op) {
        if (op == "ShowP")
            PageManager::ShowModalPopup(p);
        else if (op == "ShowQ")
            PageManager::ShowModalPopup(q);
        else if (op == "CloseP")
            PageManager::CloseModalPopup(p);
        else if (op == "CloseQ")
            PageManager::CloseModalPopup(q);
        else if (op == "Back")
            engine::Input::QueueKeyPress(engine::Key::Escape);
        else
            FAIL() << "unknown step " << op;
        if (op == "Back") Frames(1);  // the key is read in the next frame
    }
    // The stack never repeats a popup, holds only active ones, and CurrentPopup is its top.
    void CheckStack(const std::string& when) {
        // The inner loop starts at i + 1, so each pair is compared once and no entry is compared
        // with itself.
        const Pages stack = PageManager::popupStack();
        for (size_t i = 0; i < stack.size(); ++i) {
            EXPECT_TRUE(stack[i]->sceneObject().activeSelf()) << when << ": " << stack[i]->name();
            for (size_t j = i + 1; j < stack.size(); ++j)
                EXPECT_NE(stack[i], stack[j]) << when << ": " << stack[i]->name() << " twice";
        }
        // An empty stack must go with a null current popup. It is tested first because back() on
        // an empty vector is undefined.
        EXPECT_EQ(PageManager::CurrentPopup(), stack.empty() ? nullptr : stack.back()) << when;
    }
};

TEST_P(PopupInterleavingTest, CurrentPopupMatchesTheScreen) {
    StartManager("A");
    Settle();
    // Numbers the checked frames for the failure messages. The extra frame that Do runs for "Back"
    // is not counted.
    int frame = 0;
    for (const Step& step : GetParam().steps) {
        Do(step.op);
        for (int i = 0; i < step.framesAfter; ++i) {
            Frames(1);
            CheckStack("frame " + std::to_string(++frame));
        }
    }
    // 70 frames are more than twice a popup fade. Checking after each one catches a wrong state
    // that lasts for a moment and has gone by the end.
    for (int i = 0; i < 70; ++i) {
        Frames(1);
        CheckStack("settling, frame " + std::to_string(++frame));
    }
    Pages expected;
    for (const char* name : GetParam().shown) expected.push_back(PageManager::GetPage(name));
    EXPECT_EQ(PageManager::popupStack(), expected);
    // Both popups are checked, including those that should be gone: leaving the stack is not
    // enough, the object must be inactive too.
    for (ProbePage* popup : {p, q}) {
        const bool onStack = std::find(expected.begin(), expected.end(), popup) != expected.end();
        EXPECT_EQ(popup->sceneObject().activeSelf(), onStack) << popup->name();
        if (onStack) {
            // A popup reopened during its out-fade has to climb back to full opacity and not stay
            // at the alpha it had reached.
            EXPECT_FLOAT_EQ(popup->alpha(), 1.0f) << popup->name();
        }
    }
    // With the popups gone the page is on top again and takes the back key.
    if (expected.empty()) {
        EXPECT_TRUE(a->IsOnTop());
        // Earlier steps of a case may already have sent the key to the page, so the increase is
        // compared and not the total.
        const int before = a->backKeys;
        Do("Back");
        EXPECT_EQ(a->backKeys, before + 1);
    }
}

// A popup becomes current after its 30-frame in-fade, which decides who gets the back key. In
// "BackWhileTheSecondFadesIn" P has had 40 frames and Q 10, so the key reaches P, which closes
// itself, and Q remains. In "BackDuringFadeInGoesToThePage" P has had 10 frames, so the page gets
// the key and P stays. Closing the same popup twice must not take the one below with it: after two
// CloseQ steps P is still shown.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PopupInterleavingTest,
    ::testing::Values(
        InterleavingCase{"CloseDuringFadeIn", {{"ShowP", 10}, {"CloseP", 0}}, {}},
        InterleavingCase{"CloseInTheSameFrame", {{"ShowP", 0}, {"CloseP", 0}}, {}},
        InterleavingCase{"ShowTwiceDuringFadeIn", {{"ShowP", 5}, {"ShowP", 0}}, {"P"}},
        InterleavingCase{
            "ShowTwiceThenCloseOnce", {{"ShowP", 5}, {"ShowP", 40}, {"CloseP", 0}}, {}},
        InterleavingCase{"CloseTheTopTwice",
                         {{"ShowP", 40}, {"ShowQ", 40}, {"CloseQ", 5}, {"CloseQ", 0}},
                         {"P"}},
        InterleavingCase{"CloseTheTopTwiceAtOnce",
                         {{"ShowP", 40}, {"ShowQ", 40}, {"CloseQ", 0}, {"CloseQ", 0}},
                         {"P"}},
        InterleavingCase{"CloseTheLowerOne", {{"ShowP", 40}, {"ShowQ", 40}, {"CloseP", 0}}, {"Q"}},
        InterleavingCase{
            "ReopenDuringFadeOut", {{"ShowP", 40}, {"CloseP", 10}, {"ShowP", 0}}, {"P"}},
        InterleavingCase{
            "ShowCloseShowClose", {{"ShowP", 3}, {"CloseP", 3}, {"ShowP", 3}, {"CloseP", 0}}, {}},
        InterleavingCase{
            "SecondPopupClosedAsItAppears", {{"ShowP", 40}, {"ShowQ", 10}, {"CloseQ", 0}}, {"P"}},
        InterleavingCase{
            "BackWhileTheSecondFadesIn", {{"ShowP", 40}, {"ShowQ", 10}, {"Back", 0}}, {"Q"}},
        InterleavingCase{"BackTwiceOnOnePopup", {{"ShowP", 40}, {"Back", 0}, {"Back", 0}}, {}},
        InterleavingCase{"BackThenShowAgain", {{"ShowP", 40}, {"Back", 10}, {"ShowP", 0}}, {"P"}},
        InterleavingCase{"BackDuringFadeInGoesToThePage", {{"ShowP", 10}, {"Back", 0}}, {"P"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::test
