/*
 * Keeps a list of options, a selected index and a caption in step, and builds the item list afresh
 * each time it opens. Changes made through the option and value methods end in RefreshShownValue.
 * A click runs Show, which copies the item template per option and hooks each copy's toggle to
 * OnSelectItem; that sets the value, which may invoke the change event, and then runs Hide, which
 * destroys the copies. The expanded_ flag makes a repeated Show or Hide do nothing.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/type_cast.h"
#include "engine/ui/ui_rect.h"

namespace engine {

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // Clamps the old index to the new list without an event: value 4 with three new options
    // becomes 2.
    SetValueWithoutNotify(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::SetValueWithoutNotify(int v) {
    // An empty list is handled apart, since std::clamp is undefined when the upper bound (-1) lies
    // below the lower one (0).
    value_ = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    const int old = value_;
    SetValueWithoutNotify(v);
    // Compares after clamping, so asking for 9 on a three-option list already at 2 runs no
    // listener.
    if (value_ != old) onValueChanged_.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    Text* caption = captionText_.get();
    if (!caption) return;
    // value_ and options_ are public fields, so the index can be out of range here; the caption is
    // then blank.
    caption->SetText(value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[value_]
                                                                               : "");
}

void Dropdown::Show() {
    if (expanded_ || !IsInteractable()) return;
    UIRect* list = template_.get();
    if (!list || list->childCount() == 0) {
        Log::Error("Dropdown::Show(): '" + sceneObject().name() +
                   "' has no template list with an item template");
        return;
    }
    SceneObject& itemTemplate = list->GetChild(0)->sceneObject();
    // Item template stays hidden; the copies are shown.
    itemTemplate.SetActive(false);
    list->sceneObject().SetActive(true);
    items_.clear();
    itemObjects_.clear();
    for (std::size_t k = 0; k < options_.size(); ++k) {
        SceneObject* copy = Instantiate(itemTemplate, list);
        if (!copy) break;
        copy->SetName("Item " + std::to_string(k) + ": " + options_[k]);
        // Each item sits one item height below the one before, starting where the template is.
        if (auto* rect = As<UIRect>(&copy->transform()))
            rect->SetAnchoredPosition(rect->anchoredPosition() -
                                      Vec2{0, static_cast<float>(k) * rect->rect().height});
        auto* toggle = copy->GetComponentInChildren<Toggle>(true);
        if (!toggle) {
            Log::Error("Dropdown::Show(): the item template of '" + sceneObject().name() +
                       "' has no toggle");
            engine::Destroy(copy);
            break;
        }
        if (Transform* label = copy->transform().Find("Item Label"))
            if (auto* t = label->sceneObject().GetComponent<Text>()) t->SetText(options_[k]);
        // Set before the listener is attached and without notifying, so marking the current option
        // is not taken for a choice.
        toggle->SetIsOnWithoutNotify(static_cast<int>(k) == value_);
        toggle->onValueChanged().AddListener([this, ref = Ref<Toggle>(toggle)](bool) {
            if (Toggle* t = ref.get()) OnSelectItem(t);
        });
        copy->SetActive(true);
        items_.push_back(toggle);
        itemObjects_.emplace_back(copy);
    }
    // Also reached when the loop stopped early, so that Hide can remove the copies already made.
    expanded_ = true;
}

void Dropdown::Hide() {
    if (!expanded_) return;
    // Cleared first, so a Hide reached again from the calls below returns at once.
    expanded_ = false;
    for (auto& ref : itemObjects_)
        if (SceneObject* o = ref.get()) {
            o->SetActive(false);
            engine::Destroy(o);
        }
    items_.clear();
    itemObjects_.clear();
    if (UIRect* list = template_.get()) list->sceneObject().SetActive(false);
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (!expanded_) Show();
}

void Dropdown::OnSelectItem(Toggle* item) {
    if (!item) return;
    // The item is the list's child k + 1 (the item template is child 0); the toggle may sit on
    // the item object itself or below it.
    Transform* t = &item->transform();
    UIRect* list = template_.get();
    while (t && t->parent() && list && t->parent() != list) t = t->parent();
    const int index = t ? t->GetSiblingIndex() - 1 : -1;
    // Listeners run here while the list is still open. Index -1, from the item template itself,
    // changes no value, yet the list closes.
    if (index >= 0) SetValue(index);
    Hide();
}

}  // namespace engine
