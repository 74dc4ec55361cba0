/*
 * Builds a controller from JSON in a fixed order: parameters first, then for each layer its
 * states, its default state and its transitions, so a reference is looked up in a list that is
 * already complete. Reads go through one JsonFaults, which keeps the first fault. An absent
 * optional field and one of the wrong type both come back empty, and the f.ok() checks tell them
 * apart. A fault ends the parse with null, so a returned asset holds indices that are in range and
 * the runtime can use them without checking again.
 */
#include "engine/anim/controller_asset.h"

#include <cmath>

#include "engine/anim/json_fields.h"

namespace engine {

using anim_detail::JsonFaults;
using nlohmann::json;

// Spells the types as ParseType reads them, so a message shows the word the JSON uses. The two
// lists are separate and must be changed together.
const char* ParameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Trigger:
            return "trigger";
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Int:
            return "int";
        case ParameterType::Float:
            return "float";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

// These spellings are also the ones ParseConditionMode accepts, so changing one here changes the
// file format.
const char* ConditionModeName(ConditionMode mode) {
    switch (mode) {
        case ConditionMode::If:
            return "if";
        case ConditionMode::IfNot:
            return "ifNot";
        case ConditionMode::Greater:
            return "greater";
        case ConditionMode::Less:
            return "less";
        case ConditionMode::Equals:
            return "equals";
        case ConditionMode::NotEqual:
            return "notEqual";
    }
    return "?";
}

// Linear, case-sensitive search. Parse refuses duplicate names, so the first match is the sole
// one, and its position is also the parameter's slot in the runtime's value array.
int ControllerAsset::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

std::optional<ParameterType> ParseType(const std::string& s) {
    if (s == "trigger") return ParameterType::Trigger;
    if (s == "bool") return ParameterType::Bool;
    if (s == "int") return ParameterType::Int;
    if (s == "float") return ParameterType::Float;
    return std::nullopt;
}

// Compares against ConditionModeName instead of repeating the strings. A new mode has to be added
// to this list as well, or its name is refused as unknown.
std::optional<ConditionMode> ParseConditionMode(const std::string& s) {
    for (auto m : {ConditionMode::If, ConditionMode::IfNot, ConditionMode::Greater,
                   ConditionMode::Less, ConditionMode::Equals, ConditionMode::NotEqual})
        if (s == ConditionModeName(m)) return m;
    return std::nullopt;
}

// Decides which tests make sense for a type. A trigger can only be tested for being set. Floats
// get just the two orderings: the runtime compares Equals and NotEqual as truncated ints, which
// would make 2.3 equal to 2.9.
bool ModeFits(ParameterType type, ConditionMode mode) {
    switch (type) {
        case ParameterType::Trigger:
            return mode == ConditionMode::If;
        case ParameterType::Bool:
            return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case ParameterType::Int:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less ||
                   mode == ConditionMode::Equals || mode == ConditionMode::NotEqual;
        case ParameterType::Float:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less;
    }
    return false;
}

// While states are still being read this sees only the earlier ones, which is what the duplicate
// check needs. Default states and transitions are resolved after the loop, when it sees them all.
int FindState(const ControllerLayer& layer, const std::string& name) {
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::shared_ptr<ControllerAsset> ControllerAsset::Parse(std::string_view text,
                                                        const std::string& file,
                                                        const ClipLoader& loadClip,
                                                        std::string* error) {
    // Shared by every read below. Since later faults are ignored, a follow-on message cannot hide
    // the one that came first.
    JsonFaults f(file);
    auto asset = std::make_shared<ControllerAsset>();
    // Captures by reference, so it reports whatever fault is recorded when it is called. The
    // half-built asset is dropped when Parse returns; on success `error` is left untouched.
    auto fail = [&]() -> std::shared_ptr<ControllerAsset> {
        if (error) *error = f.error();
        return nullptr;
    };
    auto root = anim_detail::ParseJson(text, f);
    // A key outside the list is a fault, so a misspelt "layer" is reported at its own path and not
    // passed over as an absent field.
    if (!root || !f.Object(*root, "", {"name", "parameters", "layers"})) return fail();

    // Null means either no "parameters" key, which is allowed, or a value that is not an array;
    // the f.ok() check after the loop refuses the second.
    if (const json* params = f.Array(*root, "parameters", "", false)) {
        for (std::size_t i = 0; i < params->size(); ++i) {
            const std::string p = "/parameters/" + std::to_string(i);
            const json& item = (*params)[i];
            if (!f.Object(item, p, {"name", "type", "default"})) return fail();
            auto name = f.String(item, "name", p, true);
            auto typeName = f.String(item, "type", p, true);
            if (!name || !typeName) return fail();
            auto type = ParseType(*typeName);
            if (!type) {
                f.Fail(p + "/type",
                       "unknown type '" + *typeName + "' (trigger, bool, int or float)");
                return fail();
            }
            // The parameter is not in the list yet, so a match here is an earlier one with the
            // same name. Unique names keep each lookup unambiguous.
            if (name->empty() || asset->FindParameter(*name) >= 0) {
                f.Fail(p + "/name",
                       name->empty() ? "empty name" : "duplicate parameter '" + *name + "'");
                return fail();
            }
            ControllerParameter param{*name, *type, 0.0f};
            if (auto it = item.find("default"); it != item.end()) {
                if (*type == ParameterType::Trigger) {
                    f.Fail(p + "/default", "a trigger has no default");
                } else if (*type == ParameterType::Bool) {
                    if (auto b = f.Bool(item, "default", p)) param.defaultValue = *b ? 1.0f : 0.0f;
                } else if (*type == ParameterType::Int && !it->is_number_integer()) {
                    f.Fail(p + "/default", "expected an integer");
                } else if (auto v = f.Number(item, "default", p, true)) {
                    param.defaultValue = static_cast<float>(*v);
                }
                // The branches above only record a fault; this one check stops the parse for all
                // of them.
                if (!f.ok()) return fail();
            }
            asset->parameters_.push_back(std::move(param));
        }
    }
    if (!f.ok()) return fail();

    const json* layers = f.Array(*root, "layers", "", true);
    if (!layers) return fail();
    if (layers->empty()) {
        f.Fail("/layers", "a controller needs at least one layer");
        return fail();
    }
    for (std::size_t li = 0; li < layers->size(); ++li) {
        const std::string lp = "/layers/" + std::to_string(li);
        const json& item = (*layers)[li];
        if (!f.Object(item, lp, {"name", "defaultState", "states", "transitions"})) return fail();
        ControllerLayer layer;
        // A name of the wrong type also yields the fallback here, but its fault stays recorded and
        // is caught by the f.ok() check in the first state. For the layer at index 0 without a
        // name, the result is "Layer 0".
        layer.name = f.String(item, "name", lp, false).value_or("Layer " + std::to_string(li));
        const json* states = f.Array(item, "states", lp, true);
        if (!states) return fail();
        if (states->empty()) {
            f.Fail(lp + "/states", "a layer needs at least one state");
            return fail();
        }
        for (std::size_t si = 0; si < states->size(); ++si) {
            const std::string sp = lp + "/states/" + std::to_string(si);
            const json& s = (*states)[si];
            if (!f.Object(s, sp, {"name", "clip", "speed", "loop"})) return fail();
            ControllerState state;
            auto name = f.String(s, "name", sp, true);
            if (!name) return fail();
            if (name->empty() || FindState(layer, *name) >= 0) {
                f.Fail(sp + "/name",
                       name->empty() ? "empty name" : "duplicate state '" + *name + "'");
                return fail();
            }
            state.name = *name;
            // An absent speed means 1 and an absent loop means false. A wrong type gives the same
            // values, so f.ok() has to be checked before they are used.
            state.speed = static_cast<float>(f.Number(s, "speed", sp, false).value_or(1.0));
            state.loop = f.Bool(s, "loop", sp).value_or(false);
            if (!f.ok()) return fail();
            // Zero is allowed and freezes the state's time. With negatives refused, a state's time
            // in the runtime never runs backwards.
            if (state.speed < 0.0f) {
                f.Fail(sp + "/speed", "expected a speed of 0 or more");
                return fail();
            }
            // No "clip" key is valid and leaves the state without a clip; a named clip has to
            // load.
            if (auto clip = f.String(s, "clip", sp, false)) {
                state.clipPath = *clip;
                std::string clipError;
                // With no loader given, any state that names a clip is refused. The loader's own
                // message is added in brackets when it wrote one.
                state.clip = loadClip ? loadClip(*clip, &clipError) : nullptr;
                if (!state.clip) {
                    f.Fail(sp + "/clip", "unknown clip '" + *clip + "'" +
                                             (clipError.empty() ? "" : " (" + clipError + ")"));
                    return fail();
                }
            }
            if (!f.ok()) return fail();
            layer.states.push_back(std::move(state));
        }
        // Resolved after the states so it may name any of them. When absent, defaultState stays 0,
        // the first state, which exists because an empty list was refused.
        if (auto def = f.String(item, "defaultState", lp, false)) {
            layer.defaultState = FindState(layer, *def);
            if (layer.defaultState < 0) {
                f.Fail(lp + "/defaultState", "unknown state '" + *def + "'");
                return fail();
            }
        }
        if (!f.ok()) return fail();

        // Kept apart so that any-state transitions can go in front while each group keeps its file
        // order. For A to B, any to C, A to D, the stored order is any to C, A to B, A to D. The
        // order is the priority, as the runtime takes the first transition that can fire.
        std::vector<ControllerTransition> any, own;
        if (const json* transitions = f.Array(item, "transitions", lp, false)) {
            for (std::size_t ti = 0; ti < transitions->size(); ++ti) {
                const std::string tp = lp + "/transitions/" + std::to_string(ti);
                const json& t = (*transitions)[ti];
                if (!f.Object(t, tp,
                              {"from", "anyState", "to", "conditions", "exitTime",
                               "canTransitionToSelf"}))
                    return fail();
                ControllerTransition tr;
                tr.fromAnyState = f.Bool(t, "anyState", tp).value_or(false);
                tr.canTransitionToSelf = f.Bool(t, "canTransitionToSelf", tp).value_or(true);
                auto from = f.String(t, "from", tp, false);
                if (!f.ok()) return fail();
                // Equal means both were given or neither, and both cases are refused. "anyState":
                // false counts as not given, so it is fine beside "from" and refused without it.
                if (tr.fromAnyState == from.has_value()) {
                    f.Fail(tp, "a transition has either \"from\" or \"anyState\": true");
                    return fail();
                }
                if (from) {
                    tr.from = FindState(layer, *from);
                    if (tr.from < 0) {
                        f.Fail(tp + "/from", "unknown state '" + *from + "'");
                        return fail();
                    }
                }
                auto to = f.String(t, "to", tp, true);
                if (!to) return fail();
                tr.to = FindState(layer, *to);
                if (tr.to < 0) {
                    f.Fail(tp + "/to", "unknown state '" + *to + "'");
                    return fail();
                }
                // Zero is not the same as absent: it is met at once, yet it counts as an exit time
                // in the check that a transition has something to wait for.
                if (auto exit = f.Number(t, "exitTime", tp, false)) {
                    if (*exit < 0.0) {
                        f.Fail(tp + "/exitTime", "expected an exit time of 0 or more");
                        return fail();
                    }
                    tr.exitTime = static_cast<float>(*exit);
                }
                if (!f.ok()) return fail();
                if (const json* conditions = f.Array(t, "conditions", tp, false)) {
                    for (std::size_t ci = 0; ci < conditions->size(); ++ci) {
                        const std::string cp = tp + "/conditions/" + std::to_string(ci);
                        const json& c = (*conditions)[ci];
                        if (!f.Object(c, cp, {"parameter", "mode", "value"})) return fail();
                        auto pname = f.String(c, "parameter", cp, true);
                        if (!pname) return fail();
                        TransitionCondition cond;
                        // Works whatever the key order in the file, because all parameters were
                        // read before the first layer. The list no longer changes, so the index
                        // stays valid.
                        cond.parameter = asset->FindParameter(*pname);
                        if (cond.parameter < 0) {
                            f.Fail(cp + "/parameter", "unknown parameter '" + *pname + "'");
                            return fail();
                        }
                        const auto type = asset->parameters_[cond.parameter].type;
                        // A bool or trigger condition may leave the mode out and keeps the
                        // default, If. Int and float have no such default and must name one. If
                        // "mode" is present but not a string, that earlier fault is the one
                        // reported.
                        if (auto mode = f.String(c, "mode", cp, false)) {
                            auto parsed = ParseConditionMode(*mode);
                            if (!parsed) {
                                f.Fail(cp + "/mode", "unknown mode '" + *mode + "'");
                                return fail();
                            }
                            cond.mode = *parsed;
                        } else if (type == ParameterType::Int || type == ParameterType::Float) {
                            f.Fail(cp + "/mode", "missing (greater, less, equals or notEqual)");
                        }
                        if (!f.ok()) return fail();
                        if (!ModeFits(type, cond.mode)) {
                            f.Fail(cp + "/mode",
                                   std::string("mode '") + ConditionModeName(cond.mode) +
                                       "' does not apply to a " + ParameterTypeName(type));
                            return fail();
                        }
                        const bool numeric =
                            type == ParameterType::Int || type == ParameterType::Float;
                        // The threshold is required for numbers and refused for the rest, where it
                        // would have no effect.
                        if (numeric) {
                            auto value = f.Number(c, "value", cp, true);
                            if (!value) return fail();
                            cond.threshold = static_cast<float>(*value);
                        } else if (c.contains("value")) {
                            f.Fail(cp + "/value", "only int and float conditions take a value");
                            return fail();
                        }
                        tr.conditions.push_back(cond);
                    }
                }
                if (!f.ok()) return fail();
                // An empty condition list counts as holding, so without an exit time such a
                // transition would fire on the first Advance that reaches it.
                if (tr.conditions.empty() && !tr.exitTime) {
                    f.Fail(tp, "a transition needs a condition or an exit time");
                    return fail();
                }
                (tr.fromAnyState ? any : own).push_back(std::move(tr));
            }
        }
        if (!f.ok()) return fail();
        layer.transitions = std::move(any);
        layer.transitions.insert(layer.transitions.end(), own.begin(), own.end());
        asset->layers_.push_back(std::move(layer));
    }
    return asset;
}

}  // namespace engine
