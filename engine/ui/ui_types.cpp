// Registration of the UI components with the type registry: scene settings by field name (so
// scenes author them and animation clips animate group alpha and graphic colour/alpha) and the
// operations UI events and clips call by name.
#include "engine/core/type_builder.h"
// Complete asset types for scene reading of the material and texture fields.
#include "engine/gfx/material.h"
#include "engine/gfx/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"

namespace engine {

// Each setting goes through its setter. The anchor, pivot and size setters raise the layout
// version and place this rectangle and its UI children again, so a value written here takes effect
// at once.
KORVEL_REGISTER(UIRect) {
    type.Property("anchorMin", &Self::anchorMin, &Self::SetAnchorMin);
    type.Property("anchorMax", &Self::anchorMax, &Self::SetAnchorMax);
    // SetPivot also shifts the anchored position by the pivot's move times the current size. On a
    // rectangle 100 wide, taking pivot.x from 0.5 to 0 takes 50 off anchoredPosition.x.
    type.Property("pivot", &Self::pivot, &Self::SetPivot);
    type.Property("sizeDelta", &Self::sizeDelta, &Self::SetSizeDelta);
    // An anchored position written after the anchors, pivot and size stands as given, while one
    // written before the pivot is shifted by SetPivot. This setter places only the rectangle
    // itself, because its size does not change.
    type.Property("anchoredPosition", &Self::anchoredPosition, &Self::SetAnchoredPosition);
}

// These settings are bound to the members themselves, with no setter named, unlike the rectangle's
// properties above.
KORVEL_REGISTER(Canvas) {
    type.Field("renderMode", &Self::renderMode_);
    type.Field("worldCamera", &Self::worldCamera_);
    type.Field("scaleFactor", &Self::scaleFactor_);
    type.Field("referencePixelsPerUnit", &Self::referencePixelsPerUnit_);
    type.Field("sortOrder", &Self::sortOrder_);
    type.Field("planeDistance", &Self::planeDistance_);
}

// Alpha is written through SetAlpha, while the three flags are bound straight to their members.
KORVEL_REGISTER(GroupOpacity) {
    type.Property("alpha", &Self::alpha, &Self::SetAlpha);
    type.Field("interactable", &Self::interactable_);
    type.Field("blocksInput", &Self::blocksInput_);
    type.Field("ignoreParentGroups", &Self::ignoreParentGroups_);
}

// No settings: the mask is its object's UI rectangle.
KORVEL_REGISTER(RectMask) {}

// SetAlpha is registered twice: as the setter of the "alpha" property, for scenes and clips, and
// as an operation that can be called by name. Renaming either string breaks the scenes or clips
// that use it.
KORVEL_REGISTER(Graphic) {
    type.Property("color", &Self::color, &Self::SetColor);
    type.Property("alpha", &Self::alpha, &Self::SetAlpha);
    type.Property("rendererAlpha", &Self::rendererAlpha, &Self::SetRendererAlpha);
    type.Field("touchTarget", &Self::touchTarget_);
    type.Field("material", &Self::material_);
    type.Operation("SetAlpha", &Self::SetAlpha);
}

// The rectangle and border values go through setters, which is where a graphic's geometry change
// is announced to the canvases. The texture is bound as a member.
KORVEL_REGISTER(UIImage) {
    type.Field("texture", &Self::texture_);
    type.Property("uvRect", &Self::uvRect, &Self::SetUvRect);
    type.Property("border", &Self::border, &Self::SetBorder);
    type.Property("borderUv", &Self::borderUv, &Self::SetBorderUv);
}

KORVEL_REGISTER(Text) {
    type.Property("text", &Self::text, &Self::SetText);
    // The font is authored as a name, read and written through fontName and SetFontName, not as an
    // asset reference like the image's texture.
    type.Property("font", &Self::fontName, &Self::SetFontName);
    type.Property("fontSize", &Self::fontSize, &Self::SetFontSize);
    type.Property("alignment", &Self::alignment, &Self::SetAlignment);
    type.Property("richText", &Self::richText, &Self::SetRichText);
    type.Property("horizontalOverflow", &Self::horizontalOverflow, &Self::SetHorizontalOverflow);
    type.Property("verticalOverflow", &Self::verticalOverflow, &Self::SetVerticalOverflow);
    type.Property("lineSpacing", &Self::lineSpacing, &Self::SetLineSpacing);
    type.Operation("SetText", &Self::SetText);
}

KORVEL_REGISTER(Selectable) {
    type.Field("interactable", &Self::interactable_);
    type.Field("targetGraphic", &Self::targetGraphic_);
    type.Operation("Select", &Self::Select);
}

KORVEL_REGISTER(Button) {
    type.Field("onClick", &Self::onClick_);
    type.Operation("Press", &Self::Press);
}

KORVEL_REGISTER(Toggle) {
    // The property uses the WithoutNotify setter and the operation below uses SetIsOn, so writing
    // a stored value and calling the toggle by name take separate paths. Keep the two apart when
    // adding settings.
    type.Property("isOn", &Self::isOn, &Self::SetIsOnWithoutNotify);
    type.Field("graphic", &Self::graphic_);
    type.Field("onValueChanged", &Self::onValueChanged_);
    type.Operation("SetIsOn", &Self::SetIsOn);
}

KORVEL_REGISTER(Scrollbar) {
    // Same split as in Toggle: the stored value is written through SetValueWithoutNotify, and
    // calls by name go through SetValue.
    type.Property("value", &Self::value, &Self::SetValueWithoutNotify);
    type.Property("size", &Self::size, &Self::SetSize);
    type.Field("direction", &Self::direction_);
    type.Field("handleRect", &Self::handleRect_);
    type.Field("onValueChanged", &Self::onValueChanged_);
    type.Operation("SetValue", &Self::SetValue);
}

KORVEL_REGISTER(Dropdown) {
    type.Field("options", &Self::options_);
    type.Property("value", &Self::value, &Self::SetValueWithoutNotify);
    type.Field("captionText", &Self::captionText_);
    // "template" is a C++ keyword, so it can appear here as a string but not as a member name
    // without the trailing underscore.
    type.Field("template", &Self::template_);
    type.Field("onValueChanged", &Self::onValueChanged_);
    type.Operation("SetValue", &Self::SetValue);
    type.Operation("Show", &Self::Show);
    type.Operation("Hide", &Self::Hide);
    type.Operation("RefreshShownValue", &Self::RefreshShownValue);
}

KORVEL_REGISTER(InputField) {
    // The text follows the same split: scene data is written through SetTextWithoutNotify, callers
    // by name use SetText. The two event fields are bound as members.
    type.Property("text", &Self::text, &Self::SetTextWithoutNotify);
    type.Property("characterLimit", &Self::characterLimit, &Self::SetCharacterLimit);
    type.Property("contentType", &Self::contentType, &Self::SetContentType);
    type.Field("textComponent", &Self::textComponent_);
    type.Field("placeholder", &Self::placeholder_);
    type.Field("onValueChanged", &Self::onValueChanged_);
    type.Field("onEndEdit", &Self::onEndEdit_);
    type.Operation("SetText", &Self::SetText);
    type.Operation("ActivateInputField", &Self::ActivateInputField);
}

KORVEL_REGISTER(EventSystem) {
    type.Field("dragThreshold", &Self::dragThreshold_);
}

}  // namespace engine
