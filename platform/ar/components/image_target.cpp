/*
 * Keeps the list of live image targets and turns tracker results into object poses and status
 * events. Constructor and destructor maintain the list, Bind attaches a loaded model, and Apply
 * moves the object first and then tells the handlers if the status changed.
 */
#include "platform/ar/components/image_target.h"

#include <algorithm>

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace platform::ar {
namespace {

std::vector<ImageTargetBehaviour*>& Registry() {
    static std::vector<ImageTargetBehaviour*> all;
    return all;
}

}  // namespace

KORVEL_REGISTER(ImageTargetBehaviour) {
    KORVEL_FIELD(targetName);
}

ImageTargetBehaviour::ImageTargetBehaviour() {
    Registry().push_back(this);
}

ImageTargetBehaviour::~ImageTargetBehaviour() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<ImageTargetBehaviour*>& ImageTargetBehaviour::All() {
    return Registry();
}

int ImageTargetBehaviour::RegisterStatusHandler(StatusHandler handler) {
    const int id = nextId_++;
    handlers_.push_back({id, handler});
    // Called before the id is returned, so the handler cannot yet know its own id during this
    // first call.
    if (handler) handler(TargetStatus::NoPose, status_);
    return id;
}

void ImageTargetBehaviour::UnregisterStatusHandler(int id) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [&](const Handler& h) { return h.id == id; }),
                    handlers_.end());
}

// The model is shared and stays alive while bound; the data set is a plain pointer that this
// component does not own.
void ImageTargetBehaviour::Bind(DataSet* dataSet, std::shared_ptr<const TargetModel> model) {
    dataSet_ = dataSet;
    model_ = std::move(model);
}

void ImageTargetBehaviour::Unbind() {
    dataSet_ = nullptr;
    model_.reset();
}

void ImageTargetBehaviour::Apply(const TargetResult* result, const engine::Transform* camera) {
    const TargetStatus next = result ? result->status : TargetStatus::NoPose;
    // When the target is lost this block is skipped, and the object stays at its last pose and
    // scale.
    if (result && IsFound(next) && model_) {
        const EnginePose pose = ToEnginePose(result->pose);
        engine::Vec3 position(float(pose.position[0]), float(pose.position[1]),
                              float(pose.position[2]));
        engine::Quat rotation(float(pose.rotation[0]), float(pose.rotation[1]),
                              float(pose.rotation[2]), float(pose.rotation[3]));
        if (camera) {
            // The pose is relative to the camera, so the camera's transform takes it to world
            // space.
            position = camera->TransformPoint(position);
            rotation = camera->rotation() * rotation;
        }
        transform().SetPositionAndRotation(position, rotation);
        // A target 0.08 wide gets a scale of 0.08 on all three axes.
        const float w = float(model_->geometry.width);
        transform().SetLocalScale(engine::Vec3(w, w, w));
    }
    if (next == status_) return;
    const TargetStatus previous = status_;
    // Stored before the handlers run, so status() already gives the new value inside them.
    status_ = next;
    // Handlers may add or remove handlers, which would invalidate a loop over the member itself.
    // One added meanwhile has already been told the new status on registering.
    const auto copy = handlers_;
    for (const auto& h : copy) {
        if (std::none_of(handlers_.begin(), handlers_.end(),
                         [&](const Handler& l) { return l.id == h.id; }))
            continue;
        if (h.fn) h.fn(previous, next);
    }
}

}  // namespace platform::ar
