/*
 * Checks animation asset text and renders it as an indented plain-text listing.
 * CheckAnimationAsset decides from the root fields whether the text is a controller or a clip,
 * parses it, optionally runs a caller's check over the curve bindings, and only then builds the
 * listing. The Describe functions do no validation: they expect a parsed asset and follow its
 * stored indices directly. Small helpers format times, numbers, conditions and events alike for
 * both kinds.
 */
#include "engine/anim/asset_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_assets.h"

namespace engine {
namespace {

// Fixed at three decimals, so 1.5 prints as "1.500 s". snprintf cuts a longer result to fit the
// buffer.
std::string Seconds(double s) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f s", s);
    return buffer;
}

// %g keeps up to six significant digits and drops trailing zeros: 0.25 prints as "0.25" and 3 as
// "3".
std::string Number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

// c.parameter is an index into the asset's parameter list and is not range-checked here. A Greater
// condition on "speed" with threshold 3 becomes "speed > 3"; If and IfNot ignore the threshold.
std::string Condition(const ControllerAsset& asset, const TransitionCondition& c) {
    const auto& p = asset.parameters()[c.parameter];
    switch (c.mode) {
        case ConditionMode::If:
            return p.name;
        case ConditionMode::IfNot:
            return "not " + p.name;
        case ConditionMode::Greater:
            return p.name + " > " + Number(c.threshold);
        case ConditionMode::Less:
            return p.name + " < " + Number(c.threshold);
        case ConditionMode::Equals:
            return p.name + " == " + Number(c.threshold);
        case ConditionMode::NotEqual:
            return p.name + " != " + Number(c.threshold);
    }
    // Reached only by a mode value outside the cases above; it gives such a value a defined
    // result.
    return p.name;
}

// Follows the clip's own order, which is by time. An event at 0.5 calling Step with the integer 2
// gives "0.500 s  Step(int 2)" after the indent.
void Events(const AnimationClip& clip, const std::string& indent, std::string& out) {
    for (const auto& e : clip.events())
        out += indent + Seconds(e.time) + "  " + e.operation + "(" + DescribeArgument(e.argument) +
               ")\n";
}

// Every curve of `clip` names a component type and a property that exist; false with
// "where: /curves/N: what" in `error` otherwise.
bool CheckClipBindings(const AnimationClip& clip, const std::string& where,
                       const BindingCheck& check, std::string& error) {
    // An empty std::function means the caller wants no binding check; calling it would throw.
    if (!check) return true;
    for (std::size_t i = 0; i < clip.curves().size(); ++i) {
        std::string why;
        if (!check(clip.curves()[i].binding, &why)) {
            // Stops at the first bad curve. Parsing keeps curves in file order, so i is also the
            // index in the clip's JSON.
            error = where + ": /curves/" + std::to_string(i) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string DescribeController(const ControllerAsset& asset, const std::string& file) {
    std::string out = "controller " + file + "\n";
    out += "parameters:\n";
    if (asset.parameters().empty()) out += "  (none)\n";
    for (const auto& p : asset.parameters()) {
        out += "  " + p.name + " (" + ParameterTypeName(p.type);
        // Defaults are stored as floats for each type, so a bool is shown by comparing with zero.
        // Types other than bool, int and float get no default in the listing.
        if (p.type == ParameterType::Bool)
            out += p.defaultValue != 0.0f ? ", default true" : ", default false";
        if (p.type == ParameterType::Int || p.type == ParameterType::Float)
            out += ", default " + Number(p.defaultValue);
        out += ")\n";
    }
    for (const auto& layer : asset.layers()) {
        out += "layer " + layer.name + " (default state " + layer.states[layer.defaultState].name +
               ")\n";
        out += "  states:\n";
        for (const auto& s : layer.states) {
            out += "    " + s.name;
            if (s.clip) {
                out += ": clip " + s.clipPath + " (" + Seconds(s.clip->length()) +
                       (s.loop ? ", loop" : "") + ")";
            } else {
                out += ": no clip";
            }
            // Printed only when it differs from normal speed, to keep the usual lines short.
            if (s.speed != 1.0f) out += ", speed " + Number(s.speed);
            out += "\n";
            if (s.clip) Events(*s.clip, "      event ", out);
        }
        out += "  transitions:\n";
        if (layer.transitions.empty()) out += "    (none)\n";
        for (const auto& t : layer.transitions) {
            // `from` is used as an index only when the transition has a source state of its own.
            out += "    " +
                   (t.fromAnyState ? std::string("any state") : layer.states[t.from].name) +
                   " -> " + layer.states[t.to].name;
            // Joins the conditions and the exit time with " and "; the separator is left out while
            // the text is empty. Two conditions and an exit time of 0.9 could read "grounded and
            // speed > 3 and exit time 0.9".
            std::string when;
            for (const auto& c : t.conditions)
                when += (when.empty() ? "" : " and ") + Condition(asset, c);
            if (t.exitTime)
                when +=
                    (when.empty() ? "" : " and ") + std::string("exit time ") + Number(*t.exitTime);
            out += " when " + when;
            if (t.fromAnyState && !t.canTransitionToSelf) out += " (not to itself)";
            out += "\n";
        }
    }
    return out;
}

std::string DescribeClip(const AnimationClip& clip, const std::string& file) {
    std::string out = "clip " + file;
    if (!clip.name().empty()) out += " (" + clip.name() + ")";
    out += ", length " + Seconds(clip.length()) + "\n";
    out += "curves:\n";
    if (clip.curves().empty()) out += "  (none)\n";
    for (const auto& c : clip.curves()) {
        // An empty path means the controller's own object and is shown as "." so that the column
        // is not blank. A bound child reads like "Arm/Hand Transform.localPosition.x: 3 keys".
        out += "  " + (c.binding.path.empty() ? std::string(".") : c.binding.path) + " " +
               c.binding.component + "." + c.binding.property + ": " +
               std::to_string(c.curve.keys().size()) + " keys\n";
    }
    out += "events:\n";
    if (clip.events().empty()) out += "  (none)\n";
    Events(clip, "  ", out);
    return out;
}

// `listing` is written only after parsing and binding checks have succeeded, so on failure it
// keeps what the caller had in it.
bool CheckAnimationAsset(const std::string& text, const std::string& file, std::string& listing,
                         std::string& error, const BindingCheck& checkBinding) {
    // Parsed without exceptions and used only to tell the two kinds apart. Malformed text yields a
    // value that is not an object, so it falls through to AnimationClip::Parse, which reports the
    // fault.
    const auto root = nlohmann::json::parse(text, nullptr, false);
    // "layers" is tested first, so a root with both "layers" and "length" is treated as a
    // controller.
    if (root.is_object() && root.contains("layers")) {
        auto asset = AnimationAssets::ParseController(text, file, &error);
        if (!asset) return false;
        // States without a clip have nothing to check. The message names the state and the clip
        // path, because the faulty curve is in the clip's file rather than in the controller text.
        for (const auto& layer : asset->layers())
            for (const auto& state : layer.states)
                if (state.clip &&
                    !CheckClipBindings(*state.clip,
                                       file + ": state " + state.name + ": clip " + state.clipPath,
                                       checkBinding, error))
                    return false;
        listing = DescribeController(*asset, file);
        return true;
    }
    // Limited to objects, so that other roots reach the clip parser and get its more specific
    // message.
    if (root.is_object() && !root.contains("length")) {
        error = file + ": /: neither a controller (\"layers\") nor a clip (\"length\")";
        return false;
    }
    auto clip = AnimationClip::Parse(text, file, &error);
    // Either step sets `error` when it fails, and the short circuit keeps a null clip from being
    // dereferenced.
    if (!clip || !CheckClipBindings(*clip, file, checkBinding, error)) return false;
    listing = DescribeClip(*clip, file);
    return true;
}

}  // namespace engine
