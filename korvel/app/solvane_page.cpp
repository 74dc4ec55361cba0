/*
 * Runs an entry form from control lookup to submission. Initialize fills the references the other
 * methods use, so it has to run first; TransitionIn then clears old marks and picks the panel, and
 * HandleSubmitButton checks the input and either posts it and swaps the panels or shows the error.
 * The marking helpers accept missing controls, so a text field that was not found is skipped when
 * tinting, yet it reads as empty text and fails its check.
 */
#include "korvel/app/solvane_page.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/type_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/content_type.h"
#include "engine/ui/graphic.h"
#include "korvel/app/app.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/email_capture.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(SolvanePage) {
    KORVEL_FIELD(startColor);
    KORVEL_FIELD(errorColor);
    KORVEL_OP(HandleBackButton);
    KORVEL_OP(HandleSubmitButton);
}

void SolvanePage::Initialize() {
    form = Utils::FindSceneObject(&transform(), "Form");
    completed = Utils::FindSceneObject(&transform(), "Completed");
    const engine::Transform* formRoot = form ? &form->transform() : nullptr;
    if (formRoot) {
        nameField = Utils::FindComponent<engine::InputField>(formRoot, "Name/InputField");
        emailField = Utils::FindComponent<engine::InputField>(formRoot, "Email/InputField");
        phoneNumberField =
            Utils::FindComponent<engine::InputField>(formRoot, "PhoneNumber/InputField");
        ageField = Utils::FindComponent<engine::InputField>(formRoot, "Age/InputField");
        genderDropdown = Utils::FindComponent<engine::Dropdown>(formRoot, "Gender/Dropdown");
        agreementToggle = Utils::FindComponent<engine::Toggle>(formRoot, "Rules/Toggle");
        // Captured before MarkAgreement first recolours the box, because this is the colour a
        // valid mark restores; without a box graphic the value stays white.
        if (agreementToggle && agreementToggle->targetGraphic())
            agreementBoxColor = agreementToggle->targetGraphic()->color();
        promotionsToggle = Utils::FindComponent<engine::Toggle>(formRoot, "Promotions/Toggle");
        error = Utils::FindSceneObject(formRoot, "Error");
        description = Utils::FindSceneObject(formRoot, "Description");
        if (auto* submit = Utils::FindComponent<engine::Button>(formRoot, "SubmitButton"))
            Utils::SetListener(submit, [this] { HandleSubmitButton(); });
    }
    if (auto* back = Utils::FindComponent<engine::Button>(this, "BackButton"))
        Utils::SetListener(back, [this] { HandleBackButton(); });
    SetShown(error, false);
}

// The resets come before the await, so the base transition starts with the marks of an earlier
// failed submit already gone. Text typed earlier is left in the fields.
engine::Routine SolvanePage::TransitionIn() {
    SetShown(error, false);
    SetShown(description, true);
    for (engine::InputField* field :
         {nameField.get(), emailField.get(), phoneNumberField.get(), ageField.get()})
        Tint(field, startColor);
    MarkAgreement(true);
    // Only the completed case switches the panels here; otherwise both keep the state they are in.
    if (Vemora::App::FormCompleted()) {
        SetShown(form, false);
        SetShown(completed, true);
    }
    co_await Page::TransitionIn();
}

void SolvanePage::HandleBackButton() {
    PageManager::PageTransition("ScanOverlay");
}

void SolvanePage::HandleSubmitButton() {
    const std::string name = nameField ? nameField->text() : std::string();
    const std::string email = emailField ? emailField->text() : std::string();
    const std::string phone = phoneNumberField ? phoneNumberField->text() : std::string();
    const std::string ageText = ageField ? ageField->text() : std::string();

    // verdict starts from the name check and the later checks can only lower it, so one failure
    // blocks posting while the remaining checks still run and mark their own fields.
    bool verdict = ValidNameField(name);
    if (!verdict) engine::Log::Info("NOT IN NAME");
    Tint(nameField.get(), verdict ? startColor : errorColor);

    if (!ValidEmailField(email)) {
        engine::Log::Info("NOT IN EMAIL");
        Tint(emailField.get(), errorColor);
        verdict = false;
    } else {
        Tint(emailField.get(), startColor);
    }

    if (!ValidPhoneNumber(phone)) {
        engine::Log::Info("NOT IN PHONE");
        Tint(phoneNumberField.get(), errorColor);
        verdict = false;
    } else {
        Tint(phoneNumberField.get(), startColor);
    }

    // A text that does not read as an integer is refused like an out-of-range age, so that no
    // entry is sent with an age nobody checked.
    int age = 0;
    // Empty text is refused without a log line. On the refused paths age stays 0, but verdict is
    // false by then, so that 0 is not posted.
    if (ageText.empty()) {
        Tint(ageField.get(), errorColor);
        verdict = false;
    } else if (const auto value = ReadInteger(ageText); !value || !ValidAge(*value)) {
        engine::Log::Info("NOT IN AGE");
        Tint(ageField.get(), errorColor);
        verdict = false;
    } else {
        Tint(ageField.get(), startColor);
        age = *value;
    }

    // Gender is optional: with no dropdown, or an index outside the options such as -1, it stays
    // empty and verdict is untouched.
    std::string gender;
    if (engine::Dropdown* dropdown = genderDropdown.get()) {
        const auto& options = dropdown->options();
        const int index = dropdown->value();
        if (index >= 0 && static_cast<std::size_t>(index) < options.size()) gender = options[index];
    }

    engine::Toggle* agreement = agreementToggle.get();
    if (agreement && agreement->isOn()) {
        MarkAgreement(true);
    } else {
        engine::Log::Info("NOT IN AGREEMENT");
        MarkAgreement(false);
        verdict = false;
    }

    // A missing toggle counts as not opted in, and neither answer affects verdict.
    const bool promotions = promotionsToggle && promotionsToggle->isOn();

    if (verdict) {
        EmailCapture::PostData(email, name, phone, age, gender, promotions);
        Vemora::App::SetFormCompleted(true);
        SetShown(form, false);
        SetShown(completed, true);
    } else {
        // The error takes the place of the description until TransitionIn swaps them back.
        SetShown(error, true);
        SetShown(description, false);
    }
}

// Hyphen, apostrophe and space are not in kNameForbidden, so "Ann-Marie" passes while "Ann2" fails
// on its digit.
bool SolvanePage::ValidNameField(std::string_view name) {
    return !name.empty() && !Utils::StringContainsAny(name, kNameForbidden);
}

bool SolvanePage::ValidEmailField(std::string_view email) {
    if (email.empty()) return false;
    const auto n = static_cast<long>(email.size());
    const std::size_t at = email.find('@');
    const std::size_t dot = email.rfind('.');
    const long a = at == std::string_view::npos ? -1 : static_cast<long>(at);
    const long d = dot == std::string_view::npos ? -1 : static_cast<long>(dot);
    return a > 0 && a < n - 1 && a + 1 < d && d < n - 1;
}

// Separators count too: "5551234567" passes, while "555-123-4567" has twelve characters and fails.
bool SolvanePage::ValidPhoneNumber(std::string_view number) {
    // Ten characters, not ten bytes: the field holds UTF-8 text.
    return engine::CodePointCount(number) == 10;
}

bool SolvanePage::ValidAge(int age) {
    return age > kMinAge - 1 && age <= kMaxAge;
}

// One leading plus is dropped before parsing, so " +21 " reaches ParseInt as "21". In "+-5" the
// plus is kept, since dropping it would turn the text into a plain "-5".
std::optional<int> SolvanePage::ReadInteger(std::string_view text) {
    text = engine::TrimView(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return engine::ParseInt(text);
}

void SolvanePage::MarkAgreement(bool valid) {
    engine::Toggle* agreement = agreementToggle.get();
    if (!agreement) return;
    if (engine::Graphic* check = agreement->graphic())
        check->SetColor(valid ? startColor : errorColor);
    engine::Graphic* box = agreement->targetGraphic();
    // When the box and the check mark are the same graphic, the box step is skipped; it would
    // otherwise overwrite the startColor just set with agreementBoxColor.
    if (box && box != agreement->graphic()) box->SetColor(valid ? agreementBoxColor : errorColor);
}

void SolvanePage::Tint(engine::InputField* field, engine::Color color) {
    if (!field) return;
    engine::Graphic* image = field->targetGraphic();
    // A field without a target graphic falls back to the image on its own object; with neither,
    // nothing is tinted.
    if (!image) image = field->GetComponent<engine::UIImage>();
    if (image) image->SetColor(color);
}

void SolvanePage::SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.get()) o->SetActive(shown);
}

}  // namespace korvel
