#pragma once
// The standard input field: a single-line text with a character limit and a content type. While
// it is focused (activated by a click or ActivateInputField), the text typed this frame and
// Backspace from engine/input edit it; Return ends the edit. Keys typed in the frame focus arrives
// in were typed before it came and stay with the field that had it. The text shows in its text
// component and the placeholder shows while the text is empty.
#include <cstdint>
#include <string>

#include "engine/scene/event.h"
#include "engine/ui/content_type.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public IPointerClickHandler {
    KORVEL_TYPE(InputField, Selectable);

    InputField() = default;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit and content type); value-changed runs when it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit) { characterLimit_ = limit < 0 ? 0 : limit; }
    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType t) { contentType_ = t; }
    bool isFocused() const { return focused_; }
    // Gives the field keyboard focus (it is also selected).
    void ActivateInputField();
    void DeactivateInputField();
    Text* textComponent() const { return textComponent_.get(); }
    Graphic* placeholder() const { return placeholder_.get(); }
    BasicEvent<std::string>& onValueChanged() { return onValueChanged_; }
    BasicEvent<std::string>& onEndEdit() { return onEndEdit_; }

    void OnPointerClick(PointerEventData& e) override;
    void OnDeselect() override;

    // Registered fields.
    std::string text_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;

  protected:
    void OnEnable() override { ShowText(); }
    void OnDisable() override { focused_ = false; }
    void Update() override;
    // Called when focus arrives (the mobile control opens its keyboard here).
    virtual void OnFocus() {}

  private:
    void ShowText();
    bool focused_ = false;
    std::int64_t focusFrame_ = -1;  // the frame focus arrived in
    BasicEvent<std::string> onValueChanged_;
    BasicEvent<std::string> onEndEdit_;
};

}  // namespace engine
