#pragma once
// DynamicDataSetLoader: once the AR engine has started, loads one named data set, makes it the
// tracked one, and dresses every image target the load created (objects still named
// "New Game Object"): a numbered name, the stock found/lost handling and a copy of the
// augmentation object sitting on the target at scale 0.005.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"

namespace korvel {

class DynamicDataSetLoader : public engine::Behaviour {
    KORVEL_TYPE(DynamicDataSetLoader, engine::Behaviour);

    DynamicDataSetLoader() = default;

    // Name of the object the engine creates for a newly loaded target.
    static constexpr const char* kNewTargetName = "New Game Object";
    // Local scale of the augmentation copy on each target.
    static constexpr float kAugmentationScale = 0.005f;

    // Scene setting: the data set to load, passed unchanged to the engine's load.
    std::string dataSetName;
    // Scene setting: the object template copied onto every new target (may be empty).
    engine::Ref<engine::SceneObject> augmentationObject;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void LoadDataSet();
    int startedId_ = 0;
};

}  // namespace korvel
