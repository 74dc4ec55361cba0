#pragma once
// ScaleToVisibility: shows its object's children only while the object is scaled up to at least a
// threshold (the sum of the local scale's components against 3 x `scale`), so an animation that
// scales the object down hides them and scaling back up shows them again.
#include "engine/scene/behaviour.h"

namespace korvel {

class ScaleToVisibility : public engine::Behaviour {
    KORVEL_TYPE(ScaleToVisibility, engine::Behaviour);

  public:
    ScaleToVisibility() = default;

    float scale = 1;  // scene setting: threshold per axis

  protected:
    void Awake() override { Show(VisibleTest()); }
    void Update() override;

  private:
    bool VisibleTest() const;
    void Show(bool visible);
    bool isVisible = false;
};

}  // namespace korvel
