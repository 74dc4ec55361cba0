/*
 * Switches between a text object and its placeholder: SetText activates one and hides the other,
 * and Update makes the placeholder pulse while selected. Enabling goes back to the placeholder,
 * whatever the text object holds.
 */
#include "korvel/ui/edit_text.h"

#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(EditText) {
    KORVEL_FIELD(placeholder);
    KORVEL_FIELD(text);
    KORVEL_FIELD(selected);
}

namespace {

engine::Text* ChildText(const engine::Transform& parent, const char* name) {
    const engine::Transform* child = parent.Find(name);
    return child ? child->sceneObject().GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void EditText::Show(engine::Text* graphic, bool on) {
    if (graphic) graphic->sceneObject().SetActive(on);
}

void EditText::OnEnable() {
    if (!placeholder) placeholder = ChildText(transform(), "Placeholder");
    if (!text) text = ChildText(transform(), "Text");
    Show(placeholder.get(), true);
    Show(text.get(), false);
}

std::string EditText::Text() const {
    const engine::Text* t = text.get();
    // OnEnable deactivates the text object, so content it already holds is not reported until the
    // object is shown.
    if (!t || !t->sceneObject().activeSelf()) return "";
    return t->text();
}

void EditText::SetText(const std::string& value) {
    if (engine::Text* t = text.get()) t->SetText(value);
    const bool empty = value.empty();
    Show(placeholder.get(), empty);
    Show(text.get(), !empty);
}

void EditText::Update() {
    engine::Text* p = placeholder.get();
    if (!p || !p->sceneObject().activeInHierarchy()) return;
    const double t = engine::Time::TimeD();
    // One cycle takes 0.5 s and stays within 0 to 1: t = 0.125 gives 1, t = 0.375 gives 0.
    const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(4.0 * std::numbers::pi * t));
    p->SetRendererAlpha(selected ? pulse : 0.0f);
}

}  // namespace korvel
