#pragma once
// SolvanePage: the sweepstakes entry form (name, e-mail, phone, age, gender, the official rules'
// agreement and the promotions opt-in). Submit checks every field at once, tints the invalid ones
// with errorColor and, when all are valid, posts the entry through EmailCapture, stores
// "formCompleted" and swaps the form for the completed panel, which every later visit shows.
// The entry's personal data is never written to the log. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/color.h"
#include "engine/scene/ref.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/toggle.h"
#include "korvel/app/page.h"

namespace korvel {

class SolvanePage : public Page {
    KORVEL_TYPE(SolvanePage, Page);

    SolvanePage() = default;

    // The characters a name may not hold, in the order they are tested.
    static constexpr std::string_view kNameForbidden = "!\"#$%&()*+,/0123456789:;<=>?@[\\]^_`{|}";
    // Ages accepted: above kMinAge - 1 and at most kMaxAge.
    static constexpr int kMinAge = 21;
    static constexpr int kMaxAge = 130;

    // Scene settings: a field's normal tint and the tint marking an invalid field.
    engine::Color startColor = engine::Color::White();
    engine::Color errorColor = engine::Color(1, 0, 0, 1);

    // Finds the form's controls and binds "SubmitButton" and "BackButton"; hides the error.
    void Initialize() override;
    // Resets the tints and the error, shows the completed panel once the form was sent, then
    // fades the page in.
    using Page::TransitionIn;
    engine::Routine TransitionIn() override;

    // Back to "ScanOverlay".
    void HandleBackButton();
    // Checks all five fields, marks the invalid ones, and posts a valid entry.
    void HandleSubmitButton();

    // The field rules.
    static bool ValidNameField(std::string_view name);
    static bool ValidEmailField(std::string_view email);
    // Ten characters (code points) of anything.
    static bool ValidPhoneNumber(std::string_view number);
    static bool ValidAge(int age);
    // The integer a text reads as (white space around it and a sign allowed), or nullopt.
    static std::optional<int> ReadInteger(std::string_view text);

  private:
    static void Tint(engine::InputField* field, engine::Color color);
    static void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown);
    // Marks the agreement toggle: its check mark takes the colour, and its box (hidden neither
    // on nor off, unlike the check) takes the error colour or goes back to its own.
    void MarkAgreement(bool valid);

    engine::Ref<engine::SceneObject> form;
    engine::Ref<engine::SceneObject> completed;
    engine::Ref<engine::InputField> nameField, emailField, phoneNumberField, ageField;
    engine::Ref<engine::Dropdown> genderDropdown;
    engine::Ref<engine::Toggle> agreementToggle, promotionsToggle;
    engine::Color agreementBoxColor = engine::Color::White();  // the box's colour as authored
    engine::Ref<engine::SceneObject> error;
    engine::Ref<engine::SceneObject> description;
};

}  // namespace korvel
