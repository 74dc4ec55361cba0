#pragma once
// AgeGatePage: the first page until the user passes the age check. Three digit fields take the
// birth date (month, day, year); the page compares it with the latest birth date still of legal
// drinking age in the user's country, fixed when the page is initialised. A pass stores
// "ageCheck" and moves on to the next page and the walkthrough popup; a fail removes the flag and
// shows the sorry screen for the rest of the run. Out-of-range entries clear their field and show
// the error message for 3 s. Main thread only.
#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/text.h"
#include "korvel/agegate/birth_date.h"
#include "korvel/app/page.h"
#include "platform/textinput/mobile_text_input.h"

namespace korvel {

class AgeGatePage : public Page {
    KORVEL_TYPE(AgeGatePage, Page);

    AgeGatePage() = default;

    // The placeholder of the legal age in the title and sorry texts.
    static constexpr const char* kAgePlaceholder = "<age>";
    // Keys of the title and sorry texts in the localisation document. The page writes these
    // texts itself (the age goes into them), so they carry no localisation component of their
    // own: the page takes the localised text, holding the placeholder, when the document has it,
    // and the scene's text otherwise.
    static constexpr const char* kTitleKey = "AgeGate/Title";
    static constexpr const char* kSorryKey = "AgeGate/Sorry";
    // Seconds of the group cross-fades and of the error message's fades.
    static constexpr float kFadeDuration = 0.5f;
    // Seconds the error message stays.
    static constexpr float kErrorShownSeconds = 3.0f;

    // Finds the groups, fields and texts, fixes the legal age and the latest birth date, and
    // writes the age into the (localised) title and sorry texts.
    void Initialize() override;
    // Switches the AR camera off, then fades the page in.
    using Page::TransitionIn;
    engine::Routine TransitionIn() override;

    // Value-changed handlers of the three fields (they read the fields themselves).
    void HandleMonth();
    void HandleDay();
    void HandleYear();

    // The pass routine: analytics, "ageCheck" stored, the input group fades, then the next page
    // and the walkthrough popup.
    engine::Routine AgeCheckPass();
    // The fail: analytics, "ageCheck" removed, cross-fade to the sorry group.
    void AgeCheckFail();
    // The error message: fade in, 3 s, fade out.
    engine::Routine ErrorMessage();

    // The date the page decides against (set by Initialize).
    CalendarDate latestBirthDate() const { return latestBirthDate_; }

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    void Subscribe();
    void Unsubscribe();
    void ShowError();
    void Decide(AgeDecision decision);

    engine::Ref<engine::GroupOpacity> ageGroup;
    engine::Ref<engine::GroupOpacity> sorryGroup;
    engine::Ref<engine::GroupOpacity> errorGroup;
    engine::Ref<platform::textinput::MobileTextInput> m1, d1, y1;
    engine::Ref<engine::Text> title;
    std::string titleSrcText;
    engine::Ref<engine::Text> sorryText;
    std::string sorrySrcText;
    engine::Ref<engine::Text> ErrorText;
    CalendarDate now;
    CalendarDate latestBirthDate_;
    int year = 0, month = 0, day = 0;
    engine::RoutineHandle nextPageCR, ErrorCR;
    bool failed = false;  // the sorry screen is final for the run
    int monthListener = 0, dayListener = 0, yearListener = 0;
};

}  // namespace korvel
