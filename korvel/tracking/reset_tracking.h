#pragma once
// ResetTracking: changes which tracking data sets are active. Every active data set is deactivated
// and each data set whose path contains a name fragment is activated, with the tracker stopped
// in between; the full reset does this for the general "Korvel-AR" data sets after a delay and
// then settles for one second, skipping its switch while another full reset is settling.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"

namespace korvel {

class ResetTracking : public engine::Behaviour {
    KORVEL_TYPE(ResetTracking, engine::Behaviour);

    ResetTracking() = default;

    // Path fragment of the general data sets the full reset re-activates.
    static constexpr const char* kGeneralDataSets = "Korvel-AR";
    // Seconds a full reset settles after its switch.
    static constexpr float kSettleSeconds = 1.0f;

    // The component of the scene, recorded before its first frame (null when none).
    static ResetTracking* instance() { return instance_.get(); }

    // Starts the full reset routine on the instance: wait `delay` s, switch to "Korvel-AR", settle.
    static void FullReset(float delay);
    // Switches to the data sets whose path contains `name`, at once.
    static void TrackingReset(std::string name);
    // Deactivates every active data set, stops the tracker, activates every data set whose path
    // contains `activateThisDataset` (case-sensitive substring) and starts the tracker again.
    void SwitchTargetByName(std::string activateThisDataset);

    // True from a full reset's switch until its settle second has passed.
    bool fullResetRunningNow() const { return fullResetRunning; }

  protected:
    void Awake() override { instance_ = this; }
    void Start() override { instance_ = this; }

  private:
    engine::Routine ResetFull(float delay);
    friend struct ResetTrackingStatics;

    static engine::Ref<ResetTracking> instance_;
    bool fullResetRunning = false;
};

}  // namespace korvel
