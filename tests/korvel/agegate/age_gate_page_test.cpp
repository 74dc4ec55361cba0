// Age gate page: the legal age in the (localised) texts, the field checks with their error message,
// focus steering with the number-pad keyboard, and the pass and fail outcomes.
#include "korvel/agegate/age_gate_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "korvel/agegate/age_gate_utils.h"
#include "korvel/agegate/birth_date_testing.h"
#include "korvel/agegate/region_utils.h"
#include "korvel/app/page_manager.h"
#include "platform/textinput/keyboard.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

using platform::textinput::KeyboardLayout;
using platform::textinput::MobileTextInput;
using platform::textinput::OnScreenKeyboard;

// Fixture for the age gate tests. A test picks the region through locale, calls BuildScene, then
// types into the three fields and reads groups, texts, prefs and analytics events. Today is pinned
// to 15 June 2030, so with the default region US and its age of 21 the latest birth date that
// passes is 15 June 2009; the dates in the tests are chosen around that day.
class AgeGatePageTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        OnScreenKeyboard::Reset();
        SetTodayForTesting(CalendarDate{2030, 6, 15});
        // The lambda reads the member at each call, so a test may still change locale after SetUp,
        // as long as it does so before BuildScene, where the page fixes its age.
        RegionUtils::SetLocaleCountry([this] { return locale; });
        // The look-up is replaced by a counter: it answers nothing, so the region stays the one
        // from locale.
        RegionUtils::SetLookUp([this](auto) { ++lookUps; });
        // The shipped content with a localisation document that lacks the gate's texts: the
        // scene's texts are the ones used.
        content = FreshFolder("korvel-agegate-content-");
        // The links are made while ContentRoot() still names the shipped content. Text is left out
        // because a real folder of that name is made next; linking it would put the test document
        // into the shipped folder.
        for (const auto& entry :
             std::filesystem::directory_iterator(engine::Folders::ContentRoot()))
            if (entry.path().filename() != "Text")
                std::filesystem::create_symlink(entry.path(), content / entry.path().filename());
        std::filesystem::create_directories(content / "Text");
        // The temporary stream is closed at the end of the statement, so the document is complete
        // on disk before anything loads it.
        std::ofstream(content / "Text" / "English.json") << R"({"AgeGate": {"Prompt": "Enter"}})";
        engine::Folders::SetContentRoot(content);
    }
    void TearDown() override {
        // The base class tears down first, while the content folder still exists; then the root
        // goes back to the default and the folder is deleted. remove_all deletes the symlinks
        // themselves and does not follow them, so the shipped content stays. The error_code form
        // keeps a failed clean-up from throwing.
        KorvelTest::TearDown();
        engine::Folders::SetContentRoot({});
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }

    // The page with its groups, fields and texts, a next page and the walkthrough popup, under a
    // manager that opens the age gate first.
    void BuildScene() {
        Make("EventSystem")->AddComponent<engine::EventSystem>();
        engine::SceneObject* canvas = Make("UICanvas");
        canvas->AddComponent<engine::UIRect>();
        canvas->AddComponent<engine::Canvas>();
        Make("Backdrop", canvas)->AddComponent<engine::GroupOpacity>();
        engine::SceneObject* pageObject = Make("AgeGatePage", canvas);
        FullScreen(pageObject);
        pageObject->AddComponent<engine::GroupOpacity>();
        page = pageObject->AddComponent<AgeGatePage>();
        // The placeholder stands twice in the title, so a replacement that stops at the first one
        // is noticed.
        Make("Title", pageObject)
            ->AddComponent<engine::Text>()
            ->SetText("Are you <age>? Only <age>+");
        // The input, sorry and error groups start inactive, so a test that later finds one active
        // knows the page switched it on.
        engine::SceneObject* input = Make("AgeInput", pageObject, false);
        FullScreen(input);
        ageGroup = input->AddComponent<engine::GroupOpacity>();
        month = Field("Month", input, kMonthAt);
        day = Field("Day", input, kDayAt);
        year = Field("Year", input, kYearAt);
        engine::SceneObject* sorry = Make("Sorry", pageObject, false);
        sorryGroup = sorry->AddComponent<engine::GroupOpacity>();
        Make("Instructions", sorry)->AddComponent<engine::Text>()->SetText("Come back at <age>.");
        engine::SceneObject* error = Make("Error", pageObject, false);
        errorGroup = error->AddComponent<engine::GroupOpacity>();
        // This placeholder is meant to stay: the initialisation test expects the error text
        // exactly as authored.
        Make("Instructions", error)->AddComponent<engine::Text>()->SetText("Check the <age> date");
        engine::SceneObject* overlay = Make("ScanOverlay", canvas);
        overlay->AddComponent<engine::GroupOpacity>();
        next = overlay->AddComponent<Page>();
        engine::SceneObject* walk = Make("WalkthroughPage", canvas);
        walk->AddComponent<engine::GroupOpacity>();
        walkthrough = walk->AddComponent<Page>();
        walkthrough->isPopup = true;

        // The manager is made inactive and switched on only after its canvases and first page are
        // set, so it starts with both in place. It comes last because the pages it opens must
        // already exist.
        engine::SceneObject* managerObject = Make("PageManager", nullptr, false);
        auto* manager = managerObject->AddComponent<PageManager>();
        manager->canvases = {canvas};
        manager->firstPage = "AgeGatePage";
        managerObject->SetActive(true);
        // A little over a second at 60 frames a second, enough for the first page to open and its
        // input group to appear.
        Frames(70);
    }

    // Field centres from the screen's centre; taps go to centre + these on the 720 x 1280 screen.
    static constexpr engine::Vec2 kMonthAt{-200, 0}, kDayAt{0, 0}, kYearAt{200, 0};
    // Turns an offset from the centre into a screen position: the month field at -200, 0 is tapped
    // at 160, 640.
    static engine::Vec2 Screen(engine::Vec2 fromCentre) {
        return engine::Vec2{360, 640} + fromCentre;
    }
    static void FullScreen(engine::SceneObject* o) {
        o->AddComponent<engine::UIRect>()->SetLayout(
            {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
    }
    // A tappable digit field (an image for the pointer to hit).
    MobileTextInput* Field(const std::string& name, engine::SceneObject* parent, engine::Vec2 at) {
        engine::SceneObject* o = Make(name, parent);
        o->AddComponent<engine::UIRect>()->SetLayout(
            {{0.5f, 0.5f}, {0.5f, 0.5f}, at, {120, 80}, {0.5f, 0.5f}});
        o->AddComponent<engine::UIImage>();
        return o->AddComponent<MobileTextInput>();
    }

    // The path is relative to root's own object. A path that leads nowhere gives "<missing>", so
    // the comparison fails with a readable value instead of a crash; an object that is found must
    // carry a Text.
    static std::string TextAt(engine::Component* root, const std::string& path) {
        engine::Transform* t = root->transform().Find(path);
        return t ? t->sceneObject().GetComponent<engine::Text>()->text() : "<missing>";
    }
    // The year is set last because only a change of the year makes the page decide; month and day
    // must be in place by then.
    void Enter(const char* m, const char* d, const char* y) {
        month->SetText(m);
        day->SetText(d);
        year->SetText(y);
        Frames(1);
    }
    // Reads one property of the single age verification event. With no event or several it returns
    // the count, such as "<0 events>", so a test that compares the result with "PAss" or "Fail"
    // also checks that the decision was reported exactly once.
    std::string AgeCheckProperty(const std::string& key) {
        const auto events = Events("Age Verification");
        if (events.size() != 1 || !events[0].properties)
            return "<" + std::to_string(events.size()) + " events>";
        for (const auto& [k, v] : *events[0].properties)
            if (k == key) return v;
        return "<none>";
    }

    std::filesystem::path content;
    std::string locale = "US";
    int lookUps = 0;
    // A member, so capturing starts before SetUp and covers the messages logged while the scene is
    // built.
    engine::ScopedLogCapture log;
    // The scene owns these objects; the pointers are null until BuildScene fills them.
    AgeGatePage* page = nullptr;
    Page* next = nullptr;
    Page* walkthrough = nullptr;
    engine::GroupOpacity *ageGroup = nullptr, *sorryGroup = nullptr, *errorGroup = nullptr;
    MobileTextInput *month = nullptr, *day = nullptr, *year = nullptr;
};

TEST_F(AgeGatePageTest, InitialisationFixesTheAgeFromTheLocaleAndWritesItIntoTheTexts) {
    locale = "DE";
    BuildScene();
    EXPECT_TRUE(log.Contains("Initizialing _ Page Gate"));
    EXPECT_EQ(AgeGateUtils::LocalLegalDrinkingAge(), 18);
    // 18 years before the pinned today: 2030 - 18 = 2012, same month and day.
    EXPECT_EQ(page->latestBirthDate(), (CalendarDate{2012, 6, 15}));
    EXPECT_EQ(TextAt(page, "Title"), "Are you 18? Only 18+");
    EXPECT_EQ(TextAt(page, "Sorry/Instructions"), "Come back at 18.");
    EXPECT_EQ(TextAt(page, "Error/Instructions"), "Check the <age> date") << "shown as authored";
    EXPECT_EQ(lookUps, 1) << "the first read starts the IP look-up";
    EXPECT_EQ(PageManager::CurrentPage(), page);
    EXPECT_TRUE(ageGroup->sceneObject().activeSelf()) << "enabling cross-fades to the input group";
    EXPECT_TRUE(month->isSelected());
}

// The shipped documents: the device language picks the text, the region the age in it.
struct LanguageCase {
    const char* name;
    const char* deviceLocale;
    const char* region;
    const char* title;
    const char* sorry;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class AgeGateLanguages : public AgeGatePageTest,
                         public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(AgeGateLanguages, TitleAndSorryTextAreLocalisedWithTheRegionsAge) {
    const LanguageCase& c = GetParam();
    // Drops the reduced document from SetUp so the shipped texts are loaded. Root, device locale
    // and region must all be set before BuildScene, which writes the texts.
    engine::Folders::SetContentRoot({});
    UseLocale(c.deviceLocale);
    locale = c.region;
    BuildScene();
    EXPECT_EQ(TextAt(page, "Title"), c.title);
    EXPECT_EQ(TextAt(page, "Sorry/Instructions"), c.sorry);
}

// Language and region vary separately. The last case shows it: a Japanese device in region US gets
// English text with the age 21, not Japan's 20, so the age does not come from the device locale.
INSTANTIATE_TEST_SUITE_P(
    Shipped, AgeGateLanguages,
    ::testing::Values(
        LanguageCase{"GermanInAustria", "de_AT", "AT", "Eintritt erst ab 16 Jahren",
                     "Leider ist diese App erst ab 16 Jahren freigegeben."},
        LanguageCase{"FrenchInCanada", "fr_CA", "CA", "Vous devez avoir 19 ans ou plus pour entrer",
                     "Désolé, vous devez avoir 19 ans ou plus pour utiliser cette application."},
        LanguageCase{"EnglishInJapan", "en_JP", "JP", "You must be 20 or older to enter",
                     "Sorry, you must be 20 or older to use this app."},
        LanguageCase{"JapaneseFallsBackToEnglish", "ja_JP", "US",
                     "You must be 21 or older to enter",
                     "Sorry, you must be 21 or older to use this app."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgeGatePageTest, BirthDateOnTheLatestDatePassesAndOpensTheNextPageAndTheWalkthrough) {
    BuildScene();
    // Exactly 21 years before today, so the boundary day itself counts as old enough.
    Enter("06", "15", "2009");
    EXPECT_EQ(AgeCheckProperty("Age Check"), "PAss");
    EXPECT_EQ(AgeCheckProperty("Age"), "21");
    EXPECT_TRUE(engine::Prefs::HasKey("ageCheck"));
    EXPECT_EQ(PageManager::CurrentPage(), page) << "the page stays for 2 s";
    // Emptying the field first makes the next call a real change of the text, which is what
    // triggers a decision.
    year->SetText("");
    year->SetText("2009");  // typed again while the pass runs: no second pass
    // 200 frames: the 2 s the page stays, then 80 frames for the change to the next page.
    Frames(2 * 60 + 80);
    EXPECT_TRUE(log.Contains("Success"));
    EXPECT_EQ(PageManager::CurrentPage(), next);
    EXPECT_EQ(PageManager::CurrentPopup(), walkthrough);
    EXPECT_EQ(Events("Age Verification").size(), 1u);
}

TEST_F(AgeGatePageTest, OneDayTooLateFailsAndTheSorryScreenStays) {
    // Stored beforehand, so the later check proves that a fail removes an earlier pass and not
    // merely that none was written.
    engine::Prefs::SetInt("ageCheck", 1);
    BuildScene();
    Enter("06", "16", "2009");
    EXPECT_EQ(AgeCheckProperty("Age Check"), "Fail");
    // The person turns 21 only tomorrow, yet the event says 21: the value is not the age in
    // completed years.
    EXPECT_EQ(AgeCheckProperty("Age"), "21");
    EXPECT_FALSE(engine::Prefs::HasKey("ageCheck"));
    EXPECT_TRUE(log.Contains("Failed"));
    Frames(60);
    EXPECT_TRUE(sorryGroup->sceneObject().activeSelf());
    EXPECT_FALSE(ageGroup->sceneObject().activeSelf());
    // Nothing undoes the fail for the rest of the run.
    year->SetText("");
    // 1980 would pass on its own. The three seconds that follow outlast the 2 s wait of a pass, so
    // a late page change would be seen.
    year->SetText("1980");
    Frames(3 * 60);
    EXPECT_EQ(PageManager::CurrentPage(), page);
    EXPECT_FALSE(engine::Prefs::HasKey("ageCheck"));
    EXPECT_EQ(Events("Age Verification").size(), 1u);
}

// 9999 is exempt from the range check that rejects 2031, so the field keeps it; as a birth year it
// lies after the latest date and fails.
TEST_F(AgeGatePageTest, Year9999IsAcceptedAndThenFails) {
    BuildScene();
    Enter("01", "01", "9999");
    EXPECT_EQ(AgeCheckProperty("Age Check"), "Fail");
    EXPECT_EQ(year->text(), "9999");
}

struct RejectCase {
    const char* name;
    const char* month;
    const char* day;
    const char* year;
    const char* clearedField;  // "month", "day", "year" or "" (nothing rejected)
};

class AgeGateRejects : public AgeGatePageTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(AgeGateRejects, OutOfRangeClearsTheFieldAndShowsTheErrorFor3Seconds) {
    const RejectCase& c = GetParam();
    BuildScene();
    month->SetText(c.month);
    day->SetText(c.day);
    year->SetText(c.year);
    const std::string field = c.clearedField;
    // Checked before any frame has run: a rejected value is cleared within the SetText call
    // itself.
    EXPECT_EQ(month->text(), field == "month" ? "" : c.month);
    EXPECT_EQ(day->text(), field == "day" ? "" : c.day);
    EXPECT_EQ(year->text(), field == "year" ? "" : c.year);
    // Long enough for the error group to fade in; where nothing was rejected it must still be
    // inactive by now.
    Frames(40);
    EXPECT_EQ(errorGroup->sceneObject().activeSelf(), !field.empty());
    if (field.empty()) return;
    EXPECT_GT(errorGroup->alpha(), 0.99f);
    // 240 frames cover the 3 s the message stays and its fade-out. A rejected field must not have
    // led to a decision either.
    Frames(4 * 60);
    EXPECT_FALSE(errorGroup->sceneObject().activeSelf()) << "faded out after 3 s";
    EXPECT_TRUE(Events("Age Verification").empty());
}

// Month 99 is accepted although 13 is not, and it also lifts the check on the day: 32 is cleared
// after month 05 but kept after 99. Year 2031 is rejected only because today is pinned to 2030.
INSTANTIATE_TEST_SUITE_P(Fields, AgeGateRejects,
                         ::testing::Values(RejectCase{"Month13", "13", "", "", "month"},
                                           RejectCase{"Month00", "00", "", "", "month"},
                                           RejectCase{"Month99Accepted", "99", "", "", ""},
                                           RejectCase{"Day32", "05", "32", "", "day"},
                                           RejectCase{"Day32AfterMonth99", "99", "32", "", ""},
                                           RejectCase{"Year1899", "05", "05", "1899", "year"},
                                           RejectCase{"YearAfterToday", "05", "05", "2031",
                                                      "year"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgeGatePageTest, CompleteFieldsMoveTheFocusOn) {
    BuildScene();
    month->ActivateInputField();
    // Two digits complete the field, and the focus moves on within the call, with no frame in
    // between. 99 serves here because it is accepted.
    month->SetText("99");
    EXPECT_TRUE(day->isFocused());
    day->SetText("31");
    EXPECT_TRUE(year->isFocused());
}

TEST_F(AgeGatePageTest, TypingTheYearWithAnIncompleteMonthSteersFocusBackWithTheNumberPad) {
    BuildScene();
    // One digit leaves the month incomplete, so focusing the year must lead back to the month.
    month->SetText("1");
    year->ActivateInputField();
    Frames(1);
    EXPECT_TRUE(month->isFocused());
    EXPECT_FALSE(year->isFocused());
    ASSERT_TRUE(OnScreenKeyboard::IsOpen());
    EXPECT_EQ(OnScreenKeyboard::Current().text, "");
    EXPECT_EQ(OnScreenKeyboard::Current().layout, KeyboardLayout::NumberPad);
    EXPECT_TRUE(OnScreenKeyboard::Current().hideInput);

    // A complete month with the day missing sends the year's focus to the day.
    month->SetText("10");
    // Completing the month has already moved the focus to the day, so the year is focused again to
    // give the steering something to correct.
    year->ActivateInputField();
    Frames(1);
    EXPECT_TRUE(day->isFocused());
    // Taken after the steering has settled; five more frames must add no keyboard request.
    const auto requests = OnScreenKeyboard::Requests().size();
    Frames(5);
    EXPECT_EQ(OnScreenKeyboard::Requests().size(), requests)
        << "steering happens once, not every frame";
}

TEST_F(AgeGatePageTest, IncompleteMonthInTheLatestYearDecidesNothingUntilTheYearChanges) {
    BuildScene();
    // A single digit is incomplete, and in 2009 month and day decide between pass and fail, so the
    // page has to wait.
    month->SetText("6");
    day->SetText("15");
    year->SetText("2009");
    Frames(10);
    EXPECT_TRUE(Events("Age Verification").empty());
    // All three fields are now complete, but the year was not touched, so there is still no event.
    month->SetText("06");
    EXPECT_TRUE(Events("Age Verification").empty()) << "only a year change decides";
}

// A person taps the month field and types: each keystroke reaches the field that had focus when
// it was typed, though a completed field moves the focus on in the same frame.
struct TypingCase {
    const char* name;
    std::vector<const char*> frames;  // the text typed in each frame
};
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

class AgeGateTyping : public AgeGatePageTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(AgeGateTyping, EachKeystrokeLandsInOneField) {
    BuildScene();
    // A queued tap takes the pointer's way to the field, unlike the tests that call
    // ActivateInputField. The text is queued too and goes to whichever field has the focus.
    engine::Input::QueueTap(Screen(kMonthAt));
    Frames(2);
    ASSERT_TRUE(month->isFocused());
    for (const char* typed : GetParam().frames) {
        engine::Input::QueueText(typed);
        Frames(1);
    }
    EXPECT_EQ(month->text(), "01");
    EXPECT_EQ(day->text(), "15");
    EXPECT_EQ(year->text(), "1990");
    // By this time a rejected value would have its error message showing, as in the range tests,
    // so a digit that strayed into the wrong field would be noticed.
    Frames(40);
    EXPECT_FALSE(errorGroup->sceneObject().activeSelf()) << "no \"valid date\" error";
    EXPECT_EQ(AgeCheckProperty("Age Check"), "PAss");
}

// With one digit per frame, frames 1 and 2 fill the month, 3 and 4 the day and 5 to 8 the year.
// The third keystroke must land in the day and not also in the month that was just completed.
INSTANTIATE_TEST_SUITE_P(Keystrokes, AgeGateTyping,
                         ::testing::Values(TypingCase{"OneFieldPerFrame", {"01", "15", "1990"}},
                                           TypingCase{"OneDigitPerFrame",
                                                      {"0", "1", "1", "5", "1", "9", "9", "0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fail after the error message has come and gone hides the input group as a pass does.
TEST_F(AgeGatePageTest, AFailAfterTheErrorMessageHidesTheInputGroup) {
    BuildScene();
    month->SetText("13");
    // Five seconds cover the fade-in, the 3 s display and the fade-out of the error message.
    Frames(5 * 60);
    ASSERT_FALSE(errorGroup->sceneObject().activeSelf()) << "the error has faded";
    Enter("06", "16", "2009");
    ASSERT_EQ(AgeCheckProperty("Age Check"), "Fail");
    Frames(60);
    EXPECT_TRUE(sorryGroup->sceneObject().activeSelf());
    EXPECT_FLOAT_EQ(sorryGroup->alpha(), 1.0f);
    EXPECT_FALSE(ageGroup->sceneObject().activeSelf())
        << "no focusable fields under the sorry screen";
}

// The passed gate leaves the history: the back key on the next page sends the app to the
// background instead of reopening the gate.
TEST_F(AgeGatePageTest, APassedGateIsNotGoneBackTo) {
    BuildScene();
    Enter("06", "15", "2009");
    Frames(2 * 60 + 80);
    ASSERT_EQ(PageManager::CurrentPage(), next);
    // The walkthrough is open as a popup at this point but is not part of the stack.
    EXPECT_EQ(PageManager::pageStack(), std::vector<Page*>{next});
    // Forgets the platform calls made so far, so the single call expected below can only come from
    // going back.
    platform::android::ClearRecorded();
    EXPECT_FALSE(PageManager::PreviousPage());
    // Gives a page change started by mistake the time to finish, so the checks below would catch
    // it.
    Frames(70);
    EXPECT_EQ(PageManager::CurrentPage(), next);
    EXPECT_FALSE(page->sceneObject().activeSelf());
    // Must hold before the first entry is read; a wrong count ends the test here.
    ASSERT_EQ(platform::android::Recorded().size(), 1u);
    EXPECT_EQ(platform::android::Recorded()[0].what, "moveTaskToBack");
}

}  // namespace
}  // namespace korvel::test
