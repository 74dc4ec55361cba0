#pragma once
// The running state of one controller: parameter values and each layer's state and time.
// Each Advance: per layer, the first transition whose conditions hold fires (any-state ones are
// tried first; the triggers it tested are consumed), then the state's time moves on by
// deltaTime * speed and the events passed over are reported in time order.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/controller_asset.h"

namespace engine {

class ControllerRuntime {
  public:
    explicit ControllerRuntime(std::shared_ptr<const ControllerAsset> asset);

    const ControllerAsset& asset() const { return *asset_; }
    const std::shared_ptr<const ControllerAsset>& assetPtr() const { return asset_; }

    // Parameter access by name. A name the controller lacks, or of another type, logs a warning
    // naming it and changes nothing (getters answer false / 0).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;  // still set (pending)
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    // True when the controller has a parameter of that name (any type).
    bool HasParameter(std::string_view name) const { return asset_->FindParameter(name) >= 0; }

    struct FiredEvent {
        int layer = 0;
        const AnimationClip* clip = nullptr;
        const AnimationEvent* event = nullptr;
    };
    // Moves every layer on by `deltaTime` seconds (negative counts as 0) and appends the events
    // passed over, layer by layer, each layer's in time order.
    void Advance(float deltaTime, std::vector<FiredEvent>& events);

    // Back to the default states at time 0 with every parameter at its default.
    void Restart();

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    int CurrentState(int layer) const { return layers_[layer].state; }
    const ControllerState& CurrentStateInfo(int layer) const;
    // True when `layer`'s current state has that name.
    bool IsInState(int layer, std::string_view name) const;
    // Clip time to sample: wrapped when the state loops, held at the end when it does not.
    float SampleTime(int layer) const;
    // Time in the state over the clip's length (1 = one pass; keeps growing while looping).
    float NormalizedTime(int layer) const;

  private:
    struct Layer {
        int state = 0;
        double time = 0.0;    // unwrapped clip time in the state
        bool entered = true;  // the state was just entered: its events at time 0 are due
    };
    int Find(std::string_view name, ParameterType type, const char* operation) const;
    bool ConditionsHold(const ControllerTransition& t) const;
    double StateLength(const ControllerState& s) const;

    std::shared_ptr<const ControllerAsset> asset_;
    std::vector<float> values_;
    std::vector<Layer> layers_;
};

}  // namespace engine
