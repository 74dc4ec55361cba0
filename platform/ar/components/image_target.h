#pragma once
// The image-target component: one target of a loaded data set, on its own scene object. It holds
// the target's status (no pose, limited, detected, tracked, extended tracked) and tells its status
// handlers of every change; a new handler is told the current status at once, with no pose as the
// previous one. While the target is found, its object gets the target's pose relative to the AR
// camera and a uniform scale equal to the target's width.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

class DataSet;

class ImageTargetBehaviour : public engine::Behaviour {
    KORVEL_TYPE(ImageTargetBehaviour, engine::Behaviour);

    ImageTargetBehaviour();
    ~ImageTargetBehaviour() override;

    std::string targetName;  // scene setting: the target this component stands for

    using StatusHandler = std::function<void(TargetStatus previous, TargetStatus current)>;
    // Adds a handler and calls it at once with (no pose, current status). Returns an id.
    int RegisterStatusHandler(StatusHandler handler);
    // Removes a handler (unknown ids are ignored). Safe inside a handler call.
    void UnregisterStatusHandler(int id);

    TargetStatus status() const { return status_; }
    // The data set the component is bound to (null until a load binds it).
    DataSet* dataSet() const { return dataSet_; }
    // The target's width in scene units (0 until bound).
    double width() const { return model_ ? model_->geometry.width : 0.0; }
    const std::shared_ptr<const TargetModel>& model() const { return model_; }

    // Every image-target component alive, in creation order.
    static const std::vector<ImageTargetBehaviour*>& All();

    // Engine side: binds the component to a loaded target.
    void Bind(DataSet* dataSet, std::shared_ptr<const TargetModel> model);
    void Unbind();
    // Engine side: applies the newest result (null: no pose) relative to the AR camera's transform
    // (null: the origin); changes the status and tells the
    // handlers when it differs; moves the object while found.
    void Apply(const TargetResult* result, const engine::Transform* camera);

  private:
    struct Handler {
        int id;
        StatusHandler fn;
    };
    TargetStatus status_ = TargetStatus::NoPose;
    DataSet* dataSet_ = nullptr;
    std::shared_ptr<const TargetModel> model_;
    std::vector<Handler> handlers_;
    int nextId_ = 1;
};

}  // namespace platform::ar
