/*
 * Status events from the label set Tracking, and Update turns it into a pose and a visible or
 * hidden model every frame. Show acts only on a change, so onShow reports transitions and not
 * frames. OnEnable and OnDisable pair the handler's registration through handlerId_, where a
 * negative value means that none is held.
 */
#include "korvel/experience/video_helper.h"

#include "engine/core/type_builder.h"
#include "korvel/tracking/trackable_utils.h"
#include "korvel/util/utils.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(VideoHelper) {
    KORVEL_FIELD(trackable);
    KORVEL_FIELD(scale);
    KORVEL_FIELD(verticalOrientation);
    KORVEL_FIELD(verticalPosition);
    KORVEL_FIELD(onShow);
    KORVEL_FIELD(Tracking);
    KORVEL_FIELD(Showing);
}

void VideoHelper::OnEnable() {
    if (ar::ImageTargetBehaviour* target = trackable.get()) {
        engine::Ref<VideoHelper> self(this);
        handlerId_ =
            target->RegisterStatusHandler([self](ar::TargetStatus, ar::TargetStatus current) {
                VideoHelper* h = self.get();
                if (!h || !h->trackable) return;
                // The allowed list is consulted when a status arrives, not per frame, so a later
                // change to the list reaches Tracking only with the next status event.
                h->Tracking =
                    ar::IsFound(current) && TrackableUtils::IsAllowed(h->trackable->targetName);
            });
        TrackableUtils::SetTrackableNames({target->targetName});
    }
    modelRoot_ = transform().childCount() > 0 ? &transform().GetChild(0)->sceneObject() : nullptr;
    // Set directly and not through Show, so enabling hides the model without invoking onShow.
    Showing = false;
    if (auto* model = modelRoot_.get()) model->SetActive(false);
}

void VideoHelper::OnDisable() {
    // Unregistered so that a later enable does not leave two handlers on the label.
    if (ar::ImageTargetBehaviour* target = trackable.get())
        if (handlerId_ >= 0) target->UnregisterStatusHandler(handlerId_);
    handlerId_ = -1;
}

void VideoHelper::Show(bool show) {
    if (Showing == show) return;
    Showing = show;
    if (auto* model = modelRoot_.get()) model->SetActive(show);
    onShow.Invoke(show);
}

void VideoHelper::Update() {
    ar::ImageTargetBehaviour* target = trackable.get();
    // When the label is lost only the model is hidden; the object keeps its last parent and pose.
    if (!Tracking || !target) {
        Show(false);
        return;
    }
    engine::Transform& label = target->transform();
    // Parenting comes first because the local values below are relative to the label. All of it is
    // repeated each frame, so a changed setting or label scale takes effect at the next update.
    Utils::SetAsChild(&label, &transform(), true);
    transform().SetLocalScale(Utils::Unscale(scale, label.localScale()));
    transform().SetLocalRotation(engine::Quat::Euler(verticalOrientation));
    transform().SetLocalPosition(verticalPosition);
    Show(true);
}

}  // namespace korvel
