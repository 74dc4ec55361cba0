/*
 * Runs a controller by keeping one float per asset parameter and one state, time and entered flag
 * per layer, both matched to the asset by index. Callers set parameters by name, then call
 * Advance, which tests transitions against those values, moves the time and reports events. The
 * query methods read the outcome until the next Advance or Restart.
 */
#include "engine/anim/controller_runtime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

// The asset must not be null, as Restart reads it straight away. It reads the member because the
// argument has been moved from.
ControllerRuntime::ControllerRuntime(std::shared_ptr<const ControllerAsset> asset)
    : asset_(std::move(asset)) {
    Restart();
}

// Values are pushed in the asset's parameter order, so condition indices fit them directly.
// Pending triggers are lost, and entered is set so events at time 0 are due again.
void ControllerRuntime::Restart() {
    values_.clear();
    for (const auto& p : asset_->parameters()) values_.push_back(p.defaultValue);
    layers_.clear();
    for (const auto& l : asset_->layers()) layers_.push_back(Layer{l.defaultState, 0.0, true});
}

// Gives -1 both for an unknown name and for a type mismatch, so callers need one test; `operation`
// only names the caller in the log.
int ControllerRuntime::Find(std::string_view name, ParameterType type,
                            const char* operation) const {
    const int index = asset_->FindParameter(name);
    if (index < 0) {
        Log::Warning(std::string("Animator::") + operation + "(): parameter '" + std::string(name) +
                     "' does not exist");
        return -1;
    }
    if (asset_->parameters()[index].type != type) {
        Log::Warning(std::string("Animator::") + operation + "(): parameter '" + std::string(name) +
                     "' is a " + ParameterTypeName(asset_->parameters()[index].type));
        return -1;
    }
    return index;
}

// Stays set until a transition that tests it fires, or until ResetTrigger or Restart. Setting it
// twice before that counts once.
void ControllerRuntime::SetTrigger(std::string_view name) {
    if (int i = Find(name, ParameterType::Trigger, "SetTrigger"); i >= 0) values_[i] = 1.0f;
}
void ControllerRuntime::ResetTrigger(std::string_view name) {
    if (int i = Find(name, ParameterType::Trigger, "ResetTrigger"); i >= 0) values_[i] = 0.0f;
}
bool ControllerRuntime::GetTrigger(std::string_view name) const {
    const int i = Find(name, ParameterType::Trigger, "GetTrigger");
    return i >= 0 && values_[i] != 0.0f;
}
void ControllerRuntime::SetBool(std::string_view name, bool value) {
    if (int i = Find(name, ParameterType::Bool, "SetBool"); i >= 0)
        values_[i] = value ? 1.0f : 0.0f;
}
bool ControllerRuntime::GetBool(std::string_view name) const {
    const int i = Find(name, ParameterType::Bool, "GetBool");
    return i >= 0 && values_[i] != 0.0f;
}
void ControllerRuntime::SetInteger(std::string_view name, int value) {
    if (int i = Find(name, ParameterType::Int, "SetInteger"); i >= 0)
        values_[i] = static_cast<float>(value);
}
// A real 0 and a failed lookup look the same here apart from the logged warning.
int ControllerRuntime::GetInteger(std::string_view name) const {
    const int i = Find(name, ParameterType::Int, "GetInteger");
    return i >= 0 ? static_cast<int>(values_[i]) : 0;
}
void ControllerRuntime::SetFloat(std::string_view name, float value) {
    if (int i = Find(name, ParameterType::Float, "SetFloat"); i >= 0) values_[i] = value;
}
float ControllerRuntime::GetFloat(std::string_view name) const {
    const int i = Find(name, ParameterType::Float, "GetFloat");
    return i >= 0 ? values_[i] : 0.0f;
}

// All conditions must hold; alternatives need separate transitions. It changes nothing, so a
// trigger is not spent when another condition of the same transition fails.
bool ControllerRuntime::ConditionsHold(const ControllerTransition& t) const {
    for (const auto& c : t.conditions) {
        const float v = values_[c.parameter];
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If:
                holds = v != 0.0f;
                break;
            case ConditionMode::IfNot:
                holds = v == 0.0f;
                break;
            case ConditionMode::Greater:
                holds = v > c.threshold;
                break;
            case ConditionMode::Less:
                holds = v < c.threshold;
                break;
            case ConditionMode::Equals:
                holds = static_cast<int>(v) == static_cast<int>(c.threshold);
                break;
            case ConditionMode::NotEqual:
                holds = static_cast<int>(v) != static_cast<int>(c.threshold);
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// The result is above zero, so callers can divide by it.
double ControllerRuntime::StateLength(const ControllerState& s) const {
    // A state without a clip (or with an empty one) counts one second for its exit time.
    return s.clip && s.clip->length() > 0.0f ? s.clip->length() : 1.0;
}

void ControllerRuntime::Advance(float deltaTime, std::vector<FiredEvent>& events) {
    // NaN and infinity count as 0. Time accumulates, so one bad step would otherwise stay in it
    // for good.
    const double dt = std::isfinite(deltaTime) ? std::max(0.0f, deltaTime) : 0.0;
    std::vector<const AnimationEvent*> passed;
    // Layers run in order and share the parameter values: a trigger consumed by layer 0 is already
    // clear when layer 1 tests it.
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        Layer& layer = layers_[li];
        const ControllerLayer& def = asset_->layers()[li];
        // At most one transition a frame per layer, so a chain of them takes one frame each.
        for (const auto& t : def.transitions) {
            if (!t.fromAnyState && t.from != layer.state) continue;
            if (t.fromAnyState && !t.canTransitionToSelf && t.to == layer.state) continue;
            // Uses the time before this step is added. With a 2 second clip and exit time 0.75,
            // the time must have reached 1.5; a step from 1.4 to 1.6 lets the transition fire on
            // the next call.
            if (t.exitTime && layer.time / StateLength(def.states[layer.state]) < *t.exitTime)
                continue;
            if (!ConditionsHold(t)) continue;
            for (const auto& c : t.conditions)
                if (asset_->parameters()[c.parameter].type == ParameterType::Trigger)
                    values_[c.parameter] = 0.0f;
            layer.state = t.to;
            layer.time = 0.0;
            layer.entered = true;
            break;
        }
        // Looked up after the transition, so a newly entered state gets the whole step and the one
        // left behind reports no events for it.
        const ControllerState& state = def.states[layer.state];
        const double from = layer.time;
        layer.time += dt * state.speed;
        if (state.clip) {
            passed.clear();
            state.clip->CollectEvents(from, layer.time, layer.entered, state.loop, passed);
            for (const auto* e : passed)
                events.push_back(FiredEvent{static_cast<int>(li), state.clip.get(), e});
        }
        // Cleared even after a zero step, so events at the very start are due in one Advance per
        // entry.
        layer.entered = false;
    }
}

// Does no range check; `layer` must be from 0 to LayerCount() - 1.
const ControllerState& ControllerRuntime::CurrentStateInfo(int layer) const {
    return asset_->layers()[layer].states[layers_[layer].state];
}

bool ControllerRuntime::IsInState(int layer, std::string_view name) const {
    return layer >= 0 && layer < LayerCount() && CurrentStateInfo(layer).name == name;
}

float ControllerRuntime::SampleTime(int layer) const {
    const auto& state = CurrentStateInfo(layer);
    const double t = layers_[layer].time;
    if (!state.clip) return static_cast<float>(t);
    const double length = state.clip->length();
    // For a 2 second clip at time 5, a looping state gives 1 and any other gives 2. A zero length
    // takes the last line, since fmod by zero is NaN.
    if (state.loop && length > 0.0) return static_cast<float>(std::fmod(t, length));
    return static_cast<float>(std::min(t, length));
}

// Not capped, even without looping: time 5 in a 2 second clip gives 2.5.
float ControllerRuntime::NormalizedTime(int layer) const {
    return static_cast<float>(layers_[layer].time / StateLength(CurrentStateInfo(layer)));
}

}  // namespace engine
