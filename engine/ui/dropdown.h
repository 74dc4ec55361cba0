#pragma once
// A dropdown: a list of text options, the selected index (value) and a caption showing it. A click
// opens the list built from the template: the template's first child is the item template, copied
// once per option under the template (so item k is child k + 1); each item is a toggle whose
// label is its "Item Label" text. Choosing an item sets the value and closes the list.
#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Toggle;
class UIRect;

class Dropdown : public Selectable, public IPointerClickHandler {
    KORVEL_TYPE(Dropdown, Selectable);

    Dropdown() = default;

    const std::vector<std::string>& options() const { return options_; }
    void SetOptions(std::vector<std::string> options);
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();
    int value() const { return value_; }
    // Clamps to the options; refreshes the caption; value-changed runs when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    // Writes the selected option's text into the caption.
    void RefreshShownValue();
    // Opens / closes the list.
    void Show();
    void Hide();
    bool isExpanded() const { return expanded_; }
    // The items of the open list, in option order.
    const std::vector<Toggle*>& items() const { return items_; }
    Text* captionText() const { return captionText_.get(); }
    UIRect* templateRect() const { return template_.get(); }
    BasicEvent<int>& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(PointerEventData& e) override;
    // An item's toggle was used: select its option and close the list.
    void OnSelectItem(Toggle* item);

    // Registered fields.
    std::vector<std::string> options_;
    int value_ = 0;
    Ref<Text> captionText_;
    Ref<UIRect> template_;

  protected:
    void OnEnable() override { RefreshShownValue(); }
    void OnDisable() override { Hide(); }

  private:
    std::vector<Toggle*> items_;
    std::vector<Ref<SceneObject>> itemObjects_;
    bool expanded_ = false;
    BasicEvent<int> onValueChanged_;
};

}  // namespace engine
