/*
 * Owns the data sets, keeps the list of active ones and hands their combined targets to the
 * running camera's session. A data set goes through create, load and activate in that order, and
 * must be deactivated before it can be destroyed. Each change of the active list rebuilds the
 * target list and sends it whole, while starting and stopping only flip the session's tracking
 * switch. When no camera is running, the change is recorded here and nothing is sent.
 */
#include "platform/ar/components/image_tracker.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"

namespace platform::ar {

bool DataSet::HasTarget(const std::string& targetName) const {
    return std::any_of(targets_.begin(), targets_.end(),
                       [&](const auto& t) { return t->name == targetName; });
}

bool DataSet::Load(const std::string& nameOrPath) {
    DataSetData data;
    std::string error;
    // Reads into locals, so a failure returns before the members or the bindings of an earlier
    // load are touched.
    if (!LoadDataSetData(nameOrPath, ArEngine::DataSetRoots(), data, error)) {
        engine::Log::Error("DataSet::Load(): " + error);
        return false;
    }
    // On a reload, components bound to the previous targets are released first, so the search
    // below can take them again. If targets "a" and "b" are replaced by "b" and "c", the component
    // of "b" is reused, "c" needs another one and that of "a" stays unbound.
    for (auto& t : ImageTargetBehaviour::All())
        if (t->dataSet() == this) t->Unbind();
    name_ = data.name;
    path_ = data.path;
    targets_.clear();
    for (auto& t : data.targets)
        targets_.push_back(std::make_shared<const TargetModel>(std::move(t)));
    loaded_ = true;

    // Each target gets an image-target component: a scene one with the same target name that is
    // not bound yet, else one on a new root object.
    engine::World* world = engine::World::Current();
    for (const auto& model : targets_) {
        ImageTargetBehaviour* found = nullptr;
        // Searched afresh for each model, because a component bound in an earlier round must no
        // longer match.
        for (auto* t : ImageTargetBehaviour::All())
            if (!t->dataSet() && t->targetName == model->name) {
                found = t;
                break;
            }
        // Without a current world no object can be created: the target then stays without a
        // component and the load still succeeds.
        if (!found && world) {
            engine::SceneObject* object = world->CreateObject("New Game Object");
            found = object->AddComponent<ImageTargetBehaviour>();
            found->targetName = model->name;
        }
        if (found) found->Bind(this, model);
    }
    return true;
}

DataSet* ImageTracker::CreateDataSet() {
    dataSets_.push_back(std::make_unique<DataSet>());
    return dataSets_.back().get();
}

bool ImageTracker::DestroyDataSet(DataSet* dataSet) {
    auto it = std::find_if(dataSets_.begin(), dataSets_.end(),
                           [&](const auto& d) { return d.get() == dataSet; });
    // The active list holds raw pointers into the owned sets, so erasing an active one would leave
    // a dangling entry there.
    if (it == dataSets_.end() ||
        std::find(active_.begin(), active_.end(), dataSet) != active_.end())
        return false;
    // Must come before the erase, which frees the data set these components still point to.
    for (auto& t : ImageTargetBehaviour::All())
        if (t->dataSet() == dataSet) t->Unbind();
    dataSets_.erase(it);
    return true;
}

std::vector<DataSet*> ImageTracker::GetDataSets() const {
    std::vector<DataSet*> out;
    for (const auto& d : dataSets_) out.push_back(d.get());
    return out;
}

std::vector<DataSet*> ImageTracker::GetActiveDataSets() const {
    return active_;
}

bool ImageTracker::ActivateDataSet(DataSet* dataSet) {
    const bool known = std::any_of(dataSets_.begin(), dataSets_.end(),
                                   [&](const auto& d) { return d.get() == dataSet; });
    // The pointer is only compared by address until it is known to be owned, so null or a stranger
    // is refused before it is dereferenced.
    if (!known || !dataSet->loaded()) return false;
    if (std::find(active_.begin(), active_.end(), dataSet) != active_.end()) return true;
    active_.push_back(dataSet);
    TargetsChanged();
    return true;
}

bool ImageTracker::DeactivateDataSet(DataSet* dataSet) {
    auto it = std::find(active_.begin(), active_.end(), dataSet);
    if (it == active_.end()) return false;
    active_.erase(it);
    TargetsChanged();
    return true;
}

bool ImageTracker::Start() {
    if (ArEngine::State() != InitState::Initialized) return false;
    running_ = true;
    if (ArCameraBehaviour* cam = ArCameraBehaviour::Running()) cam->session().SetTracking(true);
    return true;
}

void ImageTracker::Stop() {
    running_ = false;
    if (ArCameraBehaviour* cam = ArCameraBehaviour::Running()) cam->session().SetTracking(false);
}

std::vector<std::shared_ptr<const TargetModel>> ImageTracker::ActiveTargets() const {
    std::vector<std::shared_ptr<const TargetModel>> out;
    // Duplicates are found by pointer, not by name: two data sets that each have a target "a"
    // contribute both.
    for (DataSet* d : active_)
        for (const auto& t : d->targets())
            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    return out;
}

void ImageTracker::TargetsChanged() {
    if (ArCameraBehaviour* cam = ArCameraBehaviour::Running())
        cam->session().SetTargets(ActiveTargets());
}

void ImageTracker::Clear() {
    active_.clear();
    dataSets_.clear();
    running_ = false;
}

}  // namespace platform::ar
