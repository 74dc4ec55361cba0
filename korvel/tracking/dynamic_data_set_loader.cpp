/*
 * Loads a data set at run time and turns the targets it brings into finished scene objects. Start
 * only registers a callback; the work happens when the AR engine reports that it has started. The
 * data set is then loaded, activated with the tracker stopped, and the engine's target list is
 * walked to dress the new entries, which are recognised by their default name.
 */
#include "korvel/tracking/dynamic_data_set_loader.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/instantiate.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/stock_handlers.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(DynamicDataSetLoader) {
    KORVEL_FIELD(dataSetName);
    KORVEL_FIELD(augmentationObject);
}

void DynamicDataSetLoader::Start() {
    // The callback holds a reference instead of a bare this pointer, so a call arriving after the
    // loader is gone finds null and does nothing.
    engine::Ref<DynamicDataSetLoader> self(this);
    startedId_ = ar::ArEngine::RegisterStarted([self] {
        if (DynamicDataSetLoader* loader = self.get()) loader->LoadDataSet();
    });
}

void DynamicDataSetLoader::OnDestroy() {
    // Zero means nothing was registered, as when the object is destroyed before Start ran.
    if (startedId_ != 0) ar::ArEngine::UnregisterStarted(startedId_);
    startedId_ = 0;
}

void DynamicDataSetLoader::LoadDataSet() {
    ar::ImageTracker& tracker = ar::ArEngine::Tracker();
    ar::DataSet* dataSet = tracker.CreateDataSet();
    // Loading comes before the tracker is stopped, so a failure here does not interrupt tracking
    // that is already running.
    if (!dataSet->Load(dataSetName)) {
        engine::Log::Error("<color=yellow>Failed to load dataset: '" + dataSetName + "'</color>");
        // Leave the tracker exactly as it was: the empty data set goes again.
        tracker.DestroyDataSet(dataSet);
        return;
    }
    // The tracker is stopped only around the activation. It is started again even if activation
    // failed, and the targets are still dressed.
    tracker.Stop();
    if (!tracker.ActivateDataSet(dataSet))
        engine::Log::Info("<color=yellow>Failed to Activate DataSet: " + dataSetName + "</color>");
    if (!tracker.Start()) engine::Log::Info("<color=yellow>Tracker Failed to Start.</color>");

    int counter = 0;
    // A copy: dressing a target must not disturb the walk over the engine's list.
    const std::vector<ar::ImageTargetBehaviour*> targets = ar::ArEngine::ImageTargets();
    for (ar::ImageTargetBehaviour* target : targets) {
        engine::SceneObject& object = target->sceneObject();
        // Renaming also marks a target as done: its name no longer matches, so a later walk passes
        // over it.
        if (object.name() != kNewTargetName) continue;
        ++counter;
        // Numbers count dressed targets only, from 1: the first one, with targetName "label",
        // becomes "1:DynamicImageTarget-label".
        object.SetName(std::to_string(counter) + ":DynamicImageTarget-" + target->targetName);
        object.AddComponent<ar::TargetFoundLostHandler>();
        object.AddComponent<ar::TargetPlaceholderOff>();
        engine::SceneObject* augmentation = augmentationObject.get();
        // Without a template the target still keeps its new name and both handlers.
        if (!augmentation) {
            engine::Log::Info("<color=yellow>Warning: No augmentation object specified for: " +
                              target->targetName + "</color>");
            continue;
        }
        engine::SceneObject* copy = engine::Instantiate(*augmentation, &object.transform());
        if (!copy) continue;
        // The pose is set in the target's local space, so the copy sits at its origin; at scale
        // 0.005 a template 200 units wide becomes 1 unit wide.
        copy->transform().SetLocalPosition({0, 0, 0});
        copy->transform().SetLocalRotation(engine::Quat::Identity());
        copy->transform().SetLocalScale(
            {kAugmentationScale, kAugmentationScale, kAugmentationScale});
        // Makes the copy visible even when the template itself is kept inactive.
        copy->SetActive(true);
    }
}

}  // namespace korvel
