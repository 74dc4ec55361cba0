#pragma once
// TextButtonListener: base of the components that react to link clicks of the UITextButton on
// the same object; subscribed while enabled.
#include <cstdint>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/ui/ui_text_button.h"

namespace korvel::Vemora {

class TextButtonListener : public engine::Behaviour {
    KORVEL_TYPE(TextButtonListener, engine::Behaviour);

  public:
    TextButtonListener() = default;

    // A link was clicked: logs "Clicked link: " and the index.
    virtual void OnClick(std::int32_t index);

  protected:
    void OnEnable() override;
    void OnDisable() override;

    engine::Ref<UITextButton> uiTextButton;

  private:
    int subscription_ = -1;
};

}  // namespace korvel::Vemora
