/*
 * Filters, edits and shows the text of an input field. Set text and typed text both pass through
 * AppendTyped, and ShowText then refreshes the text component and placeholder. Focus gates the
 * typing: activation selects the object and records the frame, Update edits from the next frame
 * on, and deselection or Return ends the edit.
 */
#include "engine/ui/input_field.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace engine {

void InputField::SetTextWithoutNotify(std::string text) {
    std::string kept;
    AppendTyped(kept, text, contentType_, characterLimit_);
    text_ = std::move(kept);
    ShowText();
}

void InputField::SetText(std::string text) {
    const std::string old = text_;
    SetTextWithoutNotify(std::move(text));
    // Compared after filtering, so a new text that filters down to the old one raises no event.
    if (text_ != old) onValueChanged_.Invoke(text_);
}

void InputField::ShowText() {
    if (Text* t = textComponent_.get()) t->SetText(DisplayText(text_, contentType_));
    if (Graphic* p = placeholder_.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (EventSystem* es = EventSystem::current(); es && es->selected() != &sceneObject())
        es->SetSelected(&sceneObject());
    const bool was = focused_;
    focused_ = true;
    if (!was) {
        focusFrame_ = Time::FrameCount();
        OnFocus();
    }
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that deactivates the field again returns at the
    // guard.
    focused_ = false;
    onEndEdit_.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::Update() {
    // This frame's keys were typed before focus came here (a field completed by them moved it):
    // they belong to the field that had focus then.
    if (!focused_ || focusFrame_ == Time::FrameCount()) return;
    std::string edited = text_;
    bool changed = AppendTyped(edited, Input::InputString(), contentType_, characterLimit_);
    // EraseLast stands first because || would otherwise skip it whenever text was typed in the
    // same frame.
    if (Input::GetKeyDown(Key::Backspace)) changed = EraseLast(edited) || changed;
    if (changed) {
        text_ = std::move(edited);
        ShowText();
        onValueChanged_.Invoke(text_);
    }
    if (Input::GetKeyDown(Key::Return)) DeactivateInputField();
}

}  // namespace engine
