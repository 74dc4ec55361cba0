#pragma once
// EditText: a text/placeholder pair. The placeholder shows while the text is empty and, while the
// field is selected, pulses twice a second; unselected it is invisible.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/text.h"

namespace korvel {

class EditText : public engine::Behaviour {
    KORVEL_TYPE(EditText, engine::Behaviour);

    EditText() = default;

    // Scene settings; when empty, found as the children "Placeholder" and "Text" when enabled.
    engine::Ref<engine::Text> placeholder;
    engine::Ref<engine::Text> text;
    // Scene setting: whether the field is selected (the placeholder pulses).
    bool selected = false;

    // The text's content while the text object is active, else "".
    std::string Text() const;
    // Writes the text; an empty value shows the placeholder instead of the text.
    void SetText(const std::string& value);

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    static void Show(engine::Text* graphic, bool on);
};

}  // namespace korvel
