// Sweepstakes page: the field rules, marking every invalid field on a press, the posted form and
// its order, the completed panel and its stored flag, and a post that fails.
#include "korvel/app/solvane_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/net/await.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "korvel/app/page_manager.h"
#include "platform/deploy/deployment.h"
#include "tests/korvel/app/korvel_fixture.h"
#include "tests/support/https_server/https_server.h"

namespace korvel::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Splits a URL-encoded form body into its fields, in order.
Fields DecodeForm(const std::string& body) {
    // Turns one name or value back into plain text: a percent sign and the two hex digits after it
    // become one byte, and a plus becomes a space, so "O%27Neil+Jr" gives "O'Neil Jr". The extra
    // step of two keeps the digits from being copied as text as well. A percent sign too near the
    // end to have two characters after it is kept as it stands.
    auto decode = [](const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(s[i] == '+' ? ' ' : s[i]);
            }
        }
        return out;
    };
    Fields fields;
    std::size_t start = 0;
    // The less-or-equal allows one last pass when start equals the size, so a trailing separator
    // or an empty body shows up as a field with an empty name instead of vanishing. For "a=1&b=2"
    // start goes 0, 4, 8, and 8 is past the size of 7.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        // The body is cut at the raw separators before anything is decoded, so an escaped "&" or
        // "=" inside a value stays part of that value.
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // Without an equals sign the whole pair is the name and the value is empty. The check is
        // needed because npos + 1 wraps to 0, which would repeat the name as its own value.
        fields.emplace_back(decode(pair.substr(0, eq)),
                            eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// These colours differ from each other and from the black AddField gives an image, so a test can
// tell reset, marked and untouched apart.
const engine::Color kStart = engine::Color(0.9f, 0.9f, 0.9f, 1);
const engine::Color kError = engine::Color(1, 0.2f, 0.2f, 1);
const engine::Color kBox = engine::Color(0.35f, 0.1f, 0.17f, 1);  // a toggle's box as authored

// Builds the page by hand and points its form address at a local HTTPS server, so a press runs
// through to a real request. A test that needs a stored flag or another address sets it before
// BuildScene; field values are changed after it.
class SolvanePageTest : public KorvelTest {
  protected:
    SolvanePageTest() { engine::net::InstallFrameHook(); }  // before the World is made

    void SetUp() override {
        KorvelTest::SetUp();
        // The client has to accept the local server's certificate, so the test CA is installed for
        // the length of the test.
        engine::net::SetCaFile(korvel::testing::Pki().caCert.string());
        platform::deploy::Deployment d;
        d.Set("services.formCollection", server.BaseUrl() + "/form");
        platform::deploy::SetCurrent(d);
    }
    void TearDown() override {
        // The base fixture comes down while the CA and the deployment are still in place. Both are
        // shared by the whole process, so they are cleared afterwards to keep them out of the next
        // test.
        KorvelTest::TearDown();
        engine::net::SetCaFile("");
        platform::deploy::SetCurrent({});
    }

    engine::InputField* AddField(engine::SceneObject* formObject, const std::string& group) {
        engine::SceneObject* field = Make("InputField", Make(group, formObject));
        // Black is neither of the page's tints, so a field that later reads as kStart must have
        // been coloured by the page.
        field->AddComponent<engine::UIImage>()->SetColor(engine::Color::Black());
        return field->AddComponent<engine::InputField>();
    }
    engine::Toggle* AddToggle(engine::SceneObject* formObject, const std::string& group, bool on) {
        engine::SceneObject* object = Make("Toggle", Make(group, formObject));
        auto* box = object->AddComponent<engine::UIImage>();
        box->SetColor(kBox);
        auto* toggle = object->AddComponent<engine::Toggle>();
        // The box is the target graphic and the check mark is the graphic, each with its own
        // image, so a test can read the two colours separately.
        toggle->SetTargetGraphic(box);
        toggle->SetGraphic(Make("Checkmark", object)->AddComponent<engine::UIImage>());
        toggle->SetIsOn(on);
        return toggle;
    }

    void BuildScene() {
        engine::SceneObject* canvas = Make("UICanvas");
        Make("Backdrop", canvas)->AddComponent<engine::GroupOpacity>();
        engine::SceneObject* overlayObject = Make("ScanOverlay", canvas);
        overlayObject->AddComponent<engine::GroupOpacity>();
        overlay = overlayObject->AddComponent<Page>();
        engine::SceneObject* pageObject = Make("SolvanePage", canvas);
        pageObject->AddComponent<engine::GroupOpacity>();
        page = pageObject->AddComponent<SolvanePage>();
        page->startColor = kStart;
        page->errorColor = kError;
        form = Make("Form", pageObject);
        completed = Make("Completed", pageObject, false);
        back = Make("BackButton", pageObject)->AddComponent<engine::Button>();
        name = AddField(form, "Name");
        email = AddField(form, "Email");
        phone = AddField(form, "PhoneNumber");
        age = AddField(form, "Age");
        gender = Make("Dropdown", Make("Gender", form))->AddComponent<engine::Dropdown>();
        gender->SetOptions({"Female", "Male", "Other"});
        agreement = AddToggle(form, "Rules", true);
        promotions = AddToggle(form, "Promotions", true);
        // The error starts active and the description inactive, the reverse of what a fresh page
        // shows, so the entry test proves that the page switches both.
        error = Make("Error", form);
        description = Make("Description", form, false);
        submit = Make("SubmitButton", form)->AddComponent<engine::Button>();

        // The manager stays inactive until its canvases and first page are set, and it is
        // activated last, when the whole tree below the canvas exists.
        engine::SceneObject* managerObject = Make("PageManager", nullptr, false);
        auto* manager = managerObject->AddComponent<PageManager>();
        manager->canvases = {canvas};
        manager->firstPage = "SolvanePage";
        managerObject->SetActive(true);
        // Gives the manager time to bring up the first page before a test reads or presses
        // anything.
        Frames(70);
    }

    // Fills in an entry that passes every rule, so a test that then spoils one field knows which
    // one caused the refusal. The phone has ten characters, the age lies within 21 to 130, and
    // gender 0 is "Female".
    void FillValid() {
        name->SetText("Mary-Jane O'Neil");
        email->SetText("mary.jane@mail.example");
        phone->SetText("5550101234");
        age->SetText("30");
        gender->SetValue(0);
        agreement->SetIsOn(true);
        promotions->SetIsOn(true);
    }

    static engine::Color ImageColor(engine::InputField* field) {
        return field->GetComponent<engine::UIImage>()->color();
    }
    static engine::Color GraphicColor(engine::Toggle* toggle) { return toggle->graphic()->color(); }
    static engine::Color BoxColor(engine::Toggle* toggle) {
        return toggle->targetGraphic()->color();
    }

    // Steps frames (with a short real-time pause for the sockets) until `done` or 10 s passed.
    bool StepUntil(const std::function<bool()>& done) {
        // The limit is real time, not world time, because the request travels over real sockets
        // however fast the frames are stepped.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    korvel::testing::HttpsServer server;
    // Captures from before SetUp, so the log checks cover building the scene as well as the
    // presses.
    engine::ScopedLogCapture log;
    SolvanePage* page = nullptr;
    Page* overlay = nullptr;
    engine::SceneObject *form = nullptr, *completed = nullptr, *error = nullptr,
                        *description = nullptr;
    engine::InputField *name = nullptr, *email = nullptr, *phone = nullptr, *age = nullptr;
    engine::Dropdown* gender = nullptr;
    engine::Toggle *agreement = nullptr, *promotions = nullptr;
    engine::Button *submit = nullptr, *back = nullptr;
};

TEST_F(SolvanePageTest, EntryResetsTheTintsAndTheMessages) {
    BuildScene();
    EXPECT_FALSE(error->activeSelf());
    EXPECT_TRUE(description->activeSelf());
    for (auto* field : {name, email, phone, age}) EXPECT_EQ(ImageColor(field), kStart);
    EXPECT_EQ(GraphicColor(agreement), kStart);
    EXPECT_TRUE(form->activeSelf());
    EXPECT_FALSE(completed->activeSelf());
}

TEST_F(SolvanePageTest, ValidEntryPostsTheSixFieldsInOrderAndShowsTheCompletedPanel) {
    BuildScene();
    FillValid();
    // Option 2 differs from the 0 set by FillValid, and the post must carry its label, "Other",
    // not its index.
    gender->SetValue(2);
    submit->Press();
    // No frame has been stepped since the press, so the flag and the panel switch must happen
    // within the press itself, without waiting for the server's answer.
    EXPECT_TRUE(engine::Prefs::HasKey("formCompleted")) << "stored as soon as the post starts";
    EXPECT_FALSE(form->activeSelf());
    EXPECT_TRUE(completed->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return !server.RequestsTo("/form").empty(); }));
    const auto posts = server.RequestsTo("/form");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    const Fields expected{{"email", "mary.jane@mail.example"},
                          {"name", "Mary-Jane O'Neil"},
                          {"phone", "5550101234"},
                          {"age", "30"},
                          {"gender", "Other"},
                          {"promotions", "Y"}};
    EXPECT_EQ(DecodeForm(posts[0].body), expected);

    // The form is hidden now, so a second press cannot post again.
    submit->Press();
    // The extra frames give an unwanted second post time to arrive before the requests are
    // counted.
    Frames(30);
    EXPECT_EQ(server.RequestsTo("/form").size(), 1u);

    // The entry's personal data never reaches the log.
    for (const auto& m : log.sink().Messages())
        for (const char* secret : {"Mary", "mary.jane", "5550101234"})
            EXPECT_EQ(m.text.find(secret), std::string::npos) << m.text;
}

TEST_F(SolvanePageTest, PromotionsOffIsSentAsN) {
    BuildScene();
    FillValid();
    promotions->SetIsOn(false);
    submit->Press();
    ASSERT_TRUE(StepUntil([&] { return !server.RequestsTo("/form").empty(); }));
    // Promotions is the last field of the form, so back() picks it out.
    EXPECT_EQ(DecodeForm(server.RequestsTo("/form")[0].body).back(),
              (std::pair<std::string, std::string>{"promotions", "N"}));
}

TEST_F(SolvanePageTest, AgreementOffMarksOnlyTheToggleAndSendsNothing) {
    BuildScene();
    FillValid();
    agreement->SetIsOn(false);
    submit->Press();
    EXPECT_EQ(GraphicColor(agreement), kError);
    for (auto* field : {name, email, phone, age}) EXPECT_EQ(ImageColor(field), kStart);
    EXPECT_TRUE(log.Contains("NOT IN AGREEMENT"));
    EXPECT_TRUE(error->activeSelf());
    EXPECT_FALSE(description->activeSelf());
    EXPECT_TRUE(form->activeSelf());
    // A refused entry must leave no flag, or later visits would show the completed panel for a
    // form that was not sent.
    EXPECT_FALSE(engine::Prefs::HasKey("formCompleted"));
    Frames(30);
    EXPECT_TRUE(server.Requests().empty());
    // The check mark is hidden while the toggle is off: the box shows the mark, and takes its own
    // colour back once the agreement is given.
    EXPECT_EQ(BoxColor(agreement), kError);
    agreement->SetIsOn(true);
    // The entry is now valid, so this press clears the old mark: the box returns to its authored
    // colour while the check mark gets the start colour.
    submit->Press();
    EXPECT_EQ(BoxColor(agreement), kBox);
    EXPECT_EQ(GraphicColor(agreement), kStart);
}

TEST_F(SolvanePageTest, EveryInvalidFieldIsMarkedOnOnePressAndCorrectedOnTheNext) {
    BuildScene();
    // Each text breaks its own rule: digits in the name, nothing before the at sign, nine
    // characters instead of ten, and no age at all.
    name->SetText("R2D2");
    email->SetText("@mail.example");
    phone->SetText("555010123");
    age->SetText("");
    agreement->SetIsOn(false);
    submit->Press();
    for (auto* field : {name, email, phone, age}) EXPECT_EQ(ImageColor(field), kError);
    EXPECT_EQ(GraphicColor(agreement), kError);
    // One line for each rule shows that a failed field does not end the checks and that a press
    // checks each field once.
    for (const char* line : {"NOT IN NAME", "NOT IN EMAIL", "NOT IN PHONE", "NOT IN AGREEMENT"})
        EXPECT_EQ(log.Count(engine::LogType::Info, line), 1u) << line;
    EXPECT_EQ(log.Count(engine::LogType::Info, "NOT IN AGE"), 0u)
        << "an empty age is marked silently";

    // 131 is a readable number one above the limit, so it is logged, unlike the empty age. The
    // count is exactly 1 because the first press added none.
    age->SetText("131");
    submit->Press();
    EXPECT_EQ(log.Count(engine::LogType::Info, "NOT IN AGE"), 1u);

    FillValid();
    submit->Press();
    for (auto* field : {name, email, phone, age}) EXPECT_EQ(ImageColor(field), kStart);
    EXPECT_TRUE(completed->activeSelf());
}

TEST_F(SolvanePageTest, AgeThatIsNotANumberIsRefused) {
    BuildScene();
    FillValid();
    // The second character is a capital letter O, not a zero.
    age->SetText("3O");
    submit->Press();
    EXPECT_EQ(ImageColor(age), kError);
    EXPECT_TRUE(form->activeSelf());
    Frames(30);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SolvanePageTest, FailedPostIsLoggedOnceAndTheEntryStaysCompleted) {
    platform::deploy::Deployment d;
    // Replaces the address from SetUp before the scene is built. Nothing listens on the unused
    // port, so the connection fails.
    d.Set("services.formCollection",
          "https://127.0.0.1:" + std::to_string(korvel::testing::UnusedPort()) + "/form");
    platform::deploy::SetCurrent(d);
    BuildScene();
    FillValid();
    submit->Press();
    ASSERT_TRUE(StepUntil([&] { return log.Count(engine::LogType::Error) > 0; }));
    // A few more frames would bring out a repeated error line, which the exact count below would
    // catch.
    Frames(10);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(completed->activeSelf());
    EXPECT_TRUE(engine::Prefs::HasKey("formCompleted"));
}

TEST_F(SolvanePageTest, LaterVisitsShowTheCompletedPanelAndBackGoesToTheScanOverlay) {
    // Stored before the scene is built, because the page chooses between form and completed panel
    // when it is entered.
    engine::Prefs::SetInt("formCompleted", 1);
    BuildScene();
    EXPECT_FALSE(form->activeSelf());
    EXPECT_TRUE(completed->activeSelf());
    back->Press();
    Frames(70);
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
}

// ---- field rules ----------------------------------------------------------------------------

struct RuleCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // A plain function pointer lets the page's static rules and the local Age share one table.
    bool (*rule)(std::string_view);
    const char* text;
    bool valid;
};

// Joins reading and range check into one rule. When ReadInteger gives no value, as for "3O" or a
// number too long for an int, the range check is skipped and the text is refused.
bool Age(std::string_view text) {
    const auto value = SolvanePage::ReadInteger(text);
    return value && SolvanePage::ValidAge(*value);
}

class FieldRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FieldRules, AcceptsOrRefuses) {
    EXPECT_EQ(GetParam().rule(GetParam().text), GetParam().valid) << GetParam().text;
}

// The cases sit on both sides of each limit: ages 20 and 21, 130 and 131, and phones of nine, ten
// and eleven characters. Phone length counts characters, not UTF-8 bytes: eight digits and an "é"
// are ten bytes but nine characters, so they are refused, while ten Arabic-Indic digits take
// twenty bytes and pass.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldRules,
    ::testing::Values(
        RuleCase{"NameHyphenApostropheSpace", SolvanePage::ValidNameField, "Mary-Jane O'Neil",
                 true},
        RuleCase{"NameOtherScriptStopTilde", SolvanePage::ValidNameField, "Zoë Ål. ~Ивана", true},
        RuleCase{"NameEmpty", SolvanePage::ValidNameField, "", false},
        RuleCase{"NameDigit", SolvanePage::ValidNameField, "Ann3", false},
        RuleCase{"NameAtSign", SolvanePage::ValidNameField, "ann@home", false},
        RuleCase{"EmailShortest", SolvanePage::ValidEmailField, "a@b.c", true},
        RuleCase{"EmailDotBeforeAtToo", SolvanePage::ValidEmailField, "a.b@c.d", true},
        RuleCase{"EmailEmpty", SolvanePage::ValidEmailField, "", false},
        RuleCase{"EmailNothingBeforeAt", SolvanePage::ValidEmailField, "@b.c", false},
        RuleCase{"EmailDotRightAfterAt", SolvanePage::ValidEmailField, "a@.c", false},
        RuleCase{"EmailDotLast", SolvanePage::ValidEmailField, "a@b.", false},
        RuleCase{"EmailNoAt", SolvanePage::ValidEmailField, "ab.c", false},
        RuleCase{"EmailOnlyDotBeforeAt", SolvanePage::ValidEmailField, "a.b@c", false},
        RuleCase{"EmailAtLast", SolvanePage::ValidEmailField, "a.b@", false},
        RuleCase{"PhoneTenOfAnything", SolvanePage::ValidPhoneNumber, "(555) 0-1x", true},
        RuleCase{"PhoneNine", SolvanePage::ValidPhoneNumber, "555010123", false},
        RuleCase{"PhoneEleven", SolvanePage::ValidPhoneNumber, "55501012345", false},
        RuleCase{"PhoneEmpty", SolvanePage::ValidPhoneNumber, "", false},
        RuleCase{"PhoneNineCharactersTenBytes", SolvanePage::ValidPhoneNumber, "12345678\u00e9",
                 false},
        RuleCase{"PhoneTenArabicIndicDigits", SolvanePage::ValidPhoneNumber,
                 "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", true},
        RuleCase{"Age21", Age, "21", true}, RuleCase{"Age130", Age, "130", true},
        RuleCase{"Age20", Age, "20", false}, RuleCase{"Age131", Age, "131", false},
        RuleCase{"AgeSpacesAndSign", Age, " +45 ", true},
        RuleCase{"AgeNegative", Age, "-30", false}, RuleCase{"AgeNotANumber", Age, "3O", false},
        RuleCase{"AgeTooLongForAnInt", Age, "99999999999", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SolvaneNameRule, EachOfThe38ForbiddenCharactersMakesANameInvalid) {
    // Pins the size first, so a character dropped from the set fails here instead of just
    // shortening the loop.
    ASSERT_EQ(SolvanePage::kNameForbidden.size(), 38u);
    // Letters alone pass the rule, so the character placed between "Ann" and "Lee" is the one
    // reason for the refusal.
    for (const char c : SolvanePage::kNameForbidden)
        EXPECT_FALSE(SolvanePage::ValidNameField(std::string("Ann") + c + "Lee")) << c;
}

}  // namespace
}  // namespace korvel::test
