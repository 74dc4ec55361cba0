/*
 * Finds the texts of a two-tab panel once, then on enabling gives their localisation components
 * new keys built from the last recognised label. Awake has to run before OnEnable, which writes
 * through the references it fills. The label key is static and shared, so a change made while the
 * panel is enabled reaches the texts' keys only at the next enable.
 */
#include "korvel/experience/label_directory.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "korvel/util/text_localization.h"
#include "korvel/util/utils.h"

namespace korvel {

std::string LabelDirectory::lastDetected = "None";
engine::Ref<LabelDirectory> LabelDirectory::instance_;

struct LabelDirectoryStatics {
    static void Reset() {
        LabelDirectory::lastDetected = "None";
        LabelDirectory::instance_.reset();
    }
};
KORVEL_STATIC_RESET(LabelDirectoryState) {
    LabelDirectoryStatics::Reset();
}

KORVEL_REGISTER(LabelDirectory) {}

namespace {
// Below `parent` only: a missing parent finds nothing (a null root would search the whole scene).
template <class T>
T* Below(const engine::Component* parent, const char* name) {
    return parent ? Utils::FindComponent<T>(&parent->transform(), name) : nullptr;
}
}  // namespace

void LabelDirectory::Awake() {
    instance_ = this;
    tabGroup = Below<engine::UIRect>(this, "TabGroup");
    panel0 = Below<engine::UIRect>(tabGroup.get(), "Tab0");
    panel1 = Below<engine::UIRect>(tabGroup.get(), "Tab1");
    // The search follows the nesting Title, Label, Description, so one missing text leaves those
    // below it null as well, and SetKey passes over them without a warning.
    title = Below<engine::Text>(panel0.get(), "Title");
    label = Below<engine::Text>(title.get(), "Label");
    description = Below<engine::Text>(label.get(), "Description");
    title1 = Below<engine::Text>(panel1.get(), "Title");
    label1 = Below<engine::Text>(title1.get(), "Label");
    description1 = Below<engine::Text>(label1.get(), "Description");
}

void LabelDirectory::OnEnable() {
    detected_ = lastDetected;
    SetKey(title.get(), lastDetected + "/Title");
    SetKey(title1.get(), lastDetected + "/Title");
    SetKey(label.get(), lastDetected + "/Label");
    SetKey(description.get(), lastDetected + "/Description");
    // The second tab differs in these two keys: "RedWine" gives "RedWine/Label1" and
    // "RedWine/Tasting", while both tabs share "RedWine/Title".
    SetKey(label1.get(), lastDetected + "/Label1");
    SetKey(description1.get(), lastDetected + "/Tasting");
}

void LabelDirectory::SetKey(engine::Text* text, const std::string& key) {
    if (!text) return;
    if (auto* localization = text->GetComponent<TextLocalization>())
        localization->key = key;
    else
        engine::Log::Warning("LabelDirectory: '" + text->sceneObject().name() +
                             "' has no TextLocalization for " + key);
}

}  // namespace korvel
