/*
 * Start pairs each active helper with a new smoother and anchor, routes the helper's tracking
 * events to that smoother, and then pushes the scene's amount through SetSmoothingAmount. Update
 * compares the scene field with the stored amount each frame and calls the same setter when they
 * differ. The setter works on smoothers_, so before Start has filled that list it only stores the
 * amount.
 */
#include "korvel/experience/tracker_smoother.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/world.h"

namespace korvel {

KORVEL_REGISTER(TrackerSmoother) {
    KORVEL_FIELD(Smoothing);
    type.Property("SmoothingAmount", &Self::SmoothingAmount, &Self::SetSmoothingAmount);
}

void TrackerSmoother::SetSmoothingAmount(float amount) {
    smoothingAmount_ = amount;
    // A smoothing of 1 or more would stop the filter following the measurement at all.
    const bool usable = amount >= 0 && amount < 1;
    // NaN fails both comparisons above, so it is refused too. The warning comes once per call,
    // however many smoothers there are.
    if (!usable)
        engine::Log::Warning("TrackerSmoother: Smoothing " + std::to_string(amount) +
                             " is outside 0 to below 1; the filters keep their smoothing");
    for (auto& s : smoothers_)
        if (TransformSmoother* smoother = s.get()) {
            if (usable)
                smoother->ApplySmoothingAmount(amount);
            else
                smoother->SmoothingAmount = amount;
        }
}

void TrackerSmoother::Start() {
    TrackerHelpers.clear();
    smoothers_.clear();
    // All helpers are gathered before the next loop creates root objects and moves children, so
    // the hierarchy does not change while it is being walked.
    for (engine::SceneObject* root : sceneObject().world().RootObjects())
        for (TrackerHelper* h : root->GetComponentsInChildren<TrackerHelper>())
            if (h->isActiveAndEnabled()) TrackerHelpers.emplace_back(h);
    for (auto& ref : TrackerHelpers) {
        TrackerHelper* handler = ref.get();
        engine::SceneObject& object = handler->sceneObject();
        auto* smoother = object.AddComponent<TransformSmoother>();
        smoothers_.emplace_back(smoother);
        engine::SceneObject* anchor =
            sceneObject().world().CreateObject(kAnchorPrefix + object.name());
        anchor->transform().SetPositionAndRotation({0, 0, 0}, engine::Quat::Identity());
        smoother->smoothedObject = anchor;
        smoother->TrackerName = object.name();
        // The amount stored so far, 0 unless the setter ran earlier; the call after the loop
        // replaces it with the scene's amount.
        smoother->SmoothingAmount = smoothingAmount_;
        // The subscription captures a Ref that is checked on each event instead of a raw pointer.
        engine::Ref<TransformSmoother> target(smoother);
        handler->SubscribeTrackingEvent([target](TrackingConditions c, std::string name) {
            if (TransformSmoother* s = target.get()) s->OnTracking(c, std::move(name));
        });
        if (object.transform().childCount() > 0) {
            engine::Transform* content = object.transform().GetChild(0);
            handler->child = &content->sceneObject();
            // The world height is read before the move, because zeroing the local position below
            // places the content on the anchor and loses it.
            smoother->yOffSet = content->position().y;
            content->SetParent(&anchor->transform(), true);
            content->SetLocalPosition({0, 0, 0});
        }
    }
    // The scene's amount is in force from the first tracker update, not only from the first frame.
    SetSmoothingAmount(Smoothing);
}

void TrackerSmoother::Update() {
    // NaN never equals itself, so without this test a NaN setting would call the setter and log
    // its warning every frame. Other refused amounts warn once per change, since the setter stores
    // them as well.
    const bool bothNaN = std::isnan(Smoothing) && std::isnan(smoothingAmount_);
    if (Smoothing != smoothingAmount_ && !bothNaN) SetSmoothingAmount(Smoothing);
}

}  // namespace korvel
