#pragma once
// An animation controller asset: parameters, layers of states (each with a clip, a speed and a
// loop flag), transitions from a state or from any state on conditions and an optional exit time,
// and each layer's default state. Everything a name refers to is resolved to an index at load.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

enum class ParameterType { Trigger, Bool, Int, Float };

struct ControllerParameter {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1; ints hold whole numbers
};

enum class ConditionMode {
    If,        // trigger set, or bool true
    IfNot,     // bool false
    Greater,   // int or float above the threshold
    Less,      // int or float below the threshold
    Equals,    // int equal
    NotEqual,  // int different
};

struct TransitionCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct ControllerTransition {
    bool fromAnyState = false;
    int from = -1;  // state index; -1 when fromAnyState
    int to = -1;
    std::vector<TransitionCondition> conditions;
    // Normalised time of the source state (1 = the end of its clip) at or after which the
    // transition may fire.
    std::optional<float> exitTime;
    // An any-state transition may also re-enter the state it leads to.
    bool canTransitionToSelf = true;
};

struct ControllerState {
    std::string name;
    std::string clipPath;  // resource path; empty for a state without a clip
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;
    bool loop = false;
};

struct ControllerLayer {
    std::string name;
    int defaultState = 0;
    std::vector<ControllerState> states;
    std::vector<ControllerTransition> transitions;  // any-state ones first, then file order
};

// Reads the text of a resource path; nullopt when there is none.
using AssetTextReader = std::function<std::optional<std::string>(std::string_view path)>;

class ControllerAsset {
  public:
    // Parses controller JSON and loads each state's clip through `read` (and `loadClip` when
    // given, which may cache). Refuses unknown states, parameters and clips, and any malformed
    // value, with "file: /json/path: what" in `error`.
    using ClipLoader = std::function<std::shared_ptr<const AnimationClip>(const std::string& path,
                                                                          std::string* error)>;
    static std::shared_ptr<ControllerAsset> Parse(std::string_view text, const std::string& file,
                                                  const ClipLoader& loadClip, std::string* error);

    const std::vector<ControllerParameter>& parameters() const { return parameters_; }
    const std::vector<ControllerLayer>& layers() const { return layers_; }
    // Index of a parameter by name, or -1.
    int FindParameter(std::string_view name) const;

  private:
    std::vector<ControllerParameter> parameters_;
    std::vector<ControllerLayer> layers_;
};

const char* ParameterTypeName(ParameterType type);
const char* ConditionModeName(ConditionMode mode);

}  // namespace engine
