#pragma once
// LabelDirectory: a panel with two tabs, each with a title, a label text and a description, whose
// texts come from the localisation table under keys built from `lastDetected` (the key of the
// label recognised last; "None" unless something sets it).
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace korvel {

class LabelDirectory : public engine::Behaviour {
    KORVEL_TYPE(LabelDirectory, engine::Behaviour);

  public:
    LabelDirectory() = default;

    // The key of the label to show, shared with ImageHelper.
    static std::string lastDetected;
    // The directory created last, or null.
    static LabelDirectory* Instance() { return instance_.get(); }

    // The copy of lastDetected taken when enabled.
    const std::string& detected() const { return detected_; }

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    static void SetKey(engine::Text* text, const std::string& key);
    friend struct LabelDirectoryStatics;
    static engine::Ref<LabelDirectory> instance_;

    std::string detected_;
    engine::Ref<engine::UIRect> tabGroup, panel0, panel1;
    engine::Ref<engine::Text> title, label, description;
    engine::Ref<engine::Text> title1, label1, description1;
};

}  // namespace korvel
