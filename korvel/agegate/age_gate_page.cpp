/*
 * Takes a birth date through three fields and turns it into a single pass or fail. Initialize
 * comes first: it finds the scene parts, subscribes the handlers and fixes the cut-off date. Each
 * change handler then checks its field and waits, moves focus on, or clears the field and shows
 * the error, while Update pulls focus back to an earlier field that is unfinished. Only the year
 * handler reaches a decision, which Decide turns into the pass routine or the fail screen.
 */
#include "korvel/agegate/age_gate_page.h"

#include <string_view>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "korvel/agegate/age_gate_utils.h"
#include "korvel/agegate/region_utils.h"
#include "korvel/app/app.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/tracking/ar_camera_helper.h"
#include "korvel/util/text_localization.h"
#include "korvel/util/utils.h"

namespace korvel {

using platform::textinput::MobileTextInput;

KORVEL_REGISTER(AgeGatePage) {
    KORVEL_OP(HandleMonth);
    KORVEL_OP(HandleDay);
    KORVEL_OP(HandleYear);
}

namespace {

// Puts the age in place of each placeholder; a text without one comes back unchanged.
std::string ReplaceAge(std::string text, int age) {
    const std::string_view placeholder = AgeGatePage::kAgePlaceholder;
    const std::string value = std::to_string(age);
    // The search resumes after the inserted number, so inserted text is not scanned again. For "Be
    // <age> or <age>+" and 21, the first match is at 3 and the next search starts at 5.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// A field that was not found reads as empty text, which the date rules treat as not yet usable.
std::string TextOf(const engine::Ref<MobileTextInput>& field) {
    const MobileTextInput* f = field.get();
    return f ? f->text() : std::string();
}

}  // namespace

void AgeGatePage::Initialize() {
    engine::Log::Info("Initizialing _ Page Gate");
    (void)RegionUtils::CountryCode();  // the first read starts the IP look-up

    // This must come before the look-ups below: it reaches the old fields through m1, d1 and y1,
    // which are about to be overwritten.
    Unsubscribe();
    ageGroup = Utils::FindComponent<engine::GroupOpacity>(this, "AgeInput");
    sorryGroup = Utils::FindComponent<engine::GroupOpacity>(this, "Sorry");
    errorGroup = Utils::FindComponent<engine::GroupOpacity>(this, "Error");
    // The three fields are searched for under the input group only. Without that group they stay
    // null, and Update and the handlers return early.
    const engine::Transform* input = ageGroup ? &ageGroup->transform() : nullptr;
    m1 = input ? Utils::FindComponent<MobileTextInput>(input, "Month") : nullptr;
    d1 = input ? Utils::FindComponent<MobileTextInput>(input, "Day") : nullptr;
    y1 = input ? Utils::FindComponent<MobileTextInput>(input, "Year") : nullptr;
    title = Utils::FindComponent<engine::Text>(this, "Title");
    sorryText =
        sorryGroup ? Utils::FindComponent<engine::Text>(sorryGroup.get(), "Instructions") : nullptr;
    ErrorText =
        errorGroup ? Utils::FindComponent<engine::Text>(errorGroup.get(), "Instructions") : nullptr;
    Subscribe();
    if (title) titleSrcText = TextLocalization::Localized(kTitleKey).value_or(title->text());
    if (sorryText)
        sorrySrcText = TextLocalization::Localized(kSorryKey).value_or(sorryText->text());

    // The call also stores the age as the one in force for the run, besides returning it for the
    // cut-off date and the texts.
    const int age = AgeGateUtils::SetLegalDrinkingAgeFromRegion(RegionUtils::CountryCode());
    now = Today();
    // With an age of 21 on 10 March 2030 the cut-off is 10 March 2009; a birth date on that day
    // still passes.
    latestBirthDate_ = SubtractYears(now, age);
    if (title) title->SetText(ReplaceAge(titleSrcText, age));
    if (sorryText) sorryText->SetText(ReplaceAge(sorrySrcText, age));
}

// The listeners drop the text they are given, since the handlers read the fields. A missing field
// is skipped and its listener id stays 0.
void AgeGatePage::Subscribe() {
    if (MobileTextInput* f = m1.get())
        monthListener =
            f->onValueChanged().AddListener([this](const std::string&) { HandleMonth(); });
    if (MobileTextInput* f = d1.get())
        dayListener = f->onValueChanged().AddListener([this](const std::string&) { HandleDay(); });
    if (MobileTextInput* f = y1.get())
        yearListener =
            f->onValueChanged().AddListener([this](const std::string&) { HandleYear(); });
}

// A second Initialize (the manager enabled again) must not add the handlers twice.
void AgeGatePage::Unsubscribe() {
    if (MobileTextInput* f = m1.get()) f->onValueChanged().RemoveListener(monthListener);
    if (MobileTextInput* f = d1.get()) f->onValueChanged().RemoveListener(dayListener);
    if (MobileTextInput* f = y1.get()) f->onValueChanged().RemoveListener(yearListener);
    // The ids belong to the listeners just removed, so they are cleared until Subscribe stores new
    // ones.
    monthListener = dayListener = yearListener = 0;
}

engine::Routine AgeGatePage::TransitionIn() {
    ArCameraHelper::ActivateARCamera(false);
    co_await Page::TransitionIn();
}

void AgeGatePage::OnEnable() {
    // Without the input group there is nothing to fade to, as when the page is enabled before
    // Initialize has found it.
    if (!ageGroup) return;
    FadeTransition(currentGroup.get(), ageGroup.get(), kFadeDuration);
    if (MobileTextInput* month = m1.get()) month->Select();
}

// Enforces the order month, day, year on every frame. With month "1" and the year focused, focus
// returns to the month; with month "12" and an empty day, it goes to the day.
void AgeGatePage::Update() {
    MobileTextInput* month = m1.get();
    MobileTextInput* dayField = d1.get();
    MobileTextInput* yearField = y1.get();
    if (!month || !dayField || !yearField) return;
    MobileTextInput* target = nullptr;
    if ((yearField->isFocused() || dayField->isFocused()) && month->text().size() != 2)
        target = month;
    else if (yearField->isFocused() && dayField->text().size() != 2)
        target = dayField;
    // The usual case: focus is where it may be, so nothing is touched and the keyboard is not
    // opened again.
    if (!target) return;
    // Without an event system nothing else takes focus away from the field that had it.
    for (MobileTextInput* other : {month, dayField, yearField})
        if (other != target) other->DeactivateInputField();
    target->Select();
    target->ActivateInputField();
    if (MobileTextInput::KeyboardSupported())
        target->OpenKeyboard("", platform::textinput::KeyboardLayout::NumberPad, true);
}

// One character is still Incomplete, so January has to be typed as "01". "13" is rejected and
// cleared.
void AgeGatePage::HandleMonth() {
    MobileTextInput* month = m1.get();
    if (!month) return;
    switch (CheckMonth(month->text())) {
        case FieldVerdict::Incomplete:
            return;
        case FieldVerdict::Accept:
            if (MobileTextInput* dayField = d1.get()) dayField->ActivateInputField();
            return;
        case FieldVerdict::Reject:
            // If clearing raises the change event again, the empty text counts as Incomplete and
            // the nested call returns without a second error.
            month->SetText("");
            ShowError();
            return;
    }
}

// The month text is passed along because a month of 99 makes any two characters acceptable as a
// day.
void AgeGatePage::HandleDay() {
    MobileTextInput* dayField = d1.get();
    if (!dayField) return;
    // The typed digits are part of the user's birth date: never logged.
    switch (CheckDay(dayField->text(), TextOf(m1))) {
        case FieldVerdict::Incomplete:
            return;
        case FieldVerdict::Accept:
            if (MobileTextInput* yearField = y1.get()) yearField->ActivateInputField();
            return;
        case FieldVerdict::Reject:
            dayField->SetText("");
            ShowError();
            return;
    }
}

void AgeGatePage::HandleYear() {
    MobileTextInput* yearField = y1.get();
    if (!yearField) return;
    // The typed digits are part of the user's birth date: never logged.
    const FieldVerdict verdict = CheckYear(yearField->text(), Today().year);
    if (verdict == FieldVerdict::Incomplete) return;
    if (verdict == FieldVerdict::Reject) {
        yearField->SetText("");
        ShowError();
        return;
    }
    // Both outcomes compute the reported age from this member, so it must be set before Decide. An
    // accepted year has already parsed, so the 0 is not reached here.
    year = ParseDigits(yearField->text()).value_or(0);
    const std::string monthText = TextOf(m1), dayText = TextOf(d1);
    const AgeDecision decision = DecideBirthDate(year, monthText, dayText, latestBirthDate_);
    // Month or day was needed but not usable. Nothing happens until the year field changes again,
    // as no other handler decides.
    if (decision == AgeDecision::Undecided) return;
    // The year alone can settle the outcome while month or day is still unfinished; those members
    // then keep their earlier values.
    if (auto m = ParseDigits(monthText); m && monthText.size() == 2) month = *m;
    if (auto d = ParseDigits(dayText); d && dayText.size() == 2) day = *d;
    Decide(decision);
}

// Once the pass routine runs or the sorry screen shows, the outcome stands: a year typed again
// meanwhile must not open the next page twice or undo the fail.
void AgeGatePage::Decide(AgeDecision decision) {
    if (failed || nextPageCR.running()) return;
    if (decision == AgeDecision::Pass)
        nextPageCR = StartRoutine(AgeCheckPass());
    else
        AgeCheckFail();
}

void AgeGatePage::ShowError() {
    ErrorCR = StartRoutine(ErrorMessage());
}

engine::Routine AgeGatePage::AgeCheckPass() {
    const std::string age = std::to_string(Today().year - year);
    AnalyticsHelper::LogEvent("Age Verification", "Age Check", "PAss", "Age", age);
    engine::Log::Info(age);
    // Set before the first wait, so the result holds even if the routine is stopped during the two
    // seconds that follow.
    Vemora::App::SetAgeCheck(true);
    co_await engine::Seconds{0.5f};
    engine::GroupOpacity* group = currentGroup ? currentGroup.get() : ageGroup.get();
    if (group) FadeOut(group, kFadeDuration);
    engine::Log::Info("Success");
    // The fade is started but not awaited. This wait outlasts its 0.5 s by a second, so the group
    // is gone before the page changes.
    co_await engine::Seconds{1.5f};
    // A passed gate is not gone back to: the back key on the next page leaves the app instead.
    if (PageManager::NextPage()) PageManager::RemoveFromHistory(this);
    // Shown whether or not NextPage reported success.
    PageManager::ShowModalPopup("WalkthroughPage");
}

void AgeGatePage::AgeCheckFail() {
    // Set first, so Decide ignores any later year. Nothing in this class sets it back.
    failed = true;
    AnalyticsHelper::LogEvent("Age Verification", "Age Check", "Fail", "Age",
                              std::to_string(Today().year - year));
    Vemora::App::SetAgeCheck(false);
    // As the pass does: the input group is what shows, even after the error message's fade-out
    // has cleared currentGroup.
    engine::GroupOpacity* shown = currentGroup ? currentGroup.get() : ageGroup.get();
    FadeTransition(shown, sorryGroup.get(), kFadeDuration);
    engine::Log::Info("Failed");
}

engine::Routine AgeGatePage::ErrorMessage() {
    engine::GroupOpacity* group = errorGroup.get();
    if (!group) co_return;
    const engine::RoutineHandle fadeIn = FadeIn(group, kFadeDuration);
    co_await fadeIn;
    co_await engine::Seconds{kErrorShownSeconds};
    // The group may have been destroyed during the wait, so the reference is checked again and the
    // earlier raw pointer is not reused.
    if (!errorGroup) co_return;
    const engine::RoutineHandle fadeOut = FadeOut(errorGroup.get(), kFadeDuration);
    co_await fadeOut;
}

}  // namespace korvel
