/*
 * Turns clip JSON into an AnimationClip and finds which of its events a stretch of playback passes
 * over. Parse reads the root object, then hands each curve and event to a helper that checks it
 * against the clip length and reports faults through one shared JsonFaults. The first helper that
 * fails ends the parse, so callers get a complete clip or null. CollectEvents relies on the events
 * being sorted by time, which both Parse and the public constructor see to.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/json_fields.h"

namespace engine {

using anim_detail::JsonFaults;
using nlohmann::json;

// One overload per variant alternative, so adding an alternative without a text form fails to
// compile. std::to_string prints floats with six decimals: 0.5f gives "float 0.500000".
std::string DescribeArgument(const EventArgument& argument) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(int v) const { return "int " + std::to_string(v); }
        std::string operator()(float v) const {
            std::string s = std::to_string(v);
            return "float " + s;
        }
        std::string operator()(const std::string& v) const { return "string \"" + v + "\""; }
    };
    return std::visit(Visitor{}, argument);
}

// Takes its parts as given, without the checks Parse makes; only the event order is established
// here. The stable sort keeps events with equal times in the order they were passed.
AnimationClip::AnimationClip(std::string name, float length, std::vector<ClipCurve> curves,
                             std::vector<AnimationEvent> events)
    : name_(std::move(name)),
      length_(length),
      curves_(std::move(curves)),
      events_(std::move(events)) {
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

namespace {

// Bounds the work of one CollectEvents call. With length 0.5 and a range of 0 to 10000, the last
// loop is 20000 and the walk starts at loop 10000 instead of 0.
constexpr long long kMaxLoopsPerRange = 10000;

// Matches exact lower-case names; nullopt leaves the error to the caller, which knows the key's
// JSON path.
std::optional<KeyMode> ParseMode(const std::string& name) {
    if (name == "linear") return KeyMode::Linear;
    if (name == "constant") return KeyMode::Constant;
    if (name == "smooth") return KeyMode::Smooth;
    return std::nullopt;
}

// Fills `out` step by step, so its contents are usable only when this returns true. `length` must
// already be known, since key times are checked against it.
bool ParseCurve(const json& item, const std::string& path, float length, JsonFaults& f,
                ClipCurve& out) {
    if (!f.Object(item, path, {"path", "component", "property", "keys"})) return false;
    out.binding.path = f.String(item, "path", path, false).value_or("");
    out.binding.component = f.String(item, "component", path, false).value_or("");
    auto property = f.String(item, "property", path, true);
    if (!property) return false;
    if (property->empty()) {
        f.Fail(path + "/property", "empty property name");
        return false;
    }
    out.binding.property = *property;
    // The active flag needs no component name; everything else does.
    if (out.binding.component.empty()) {
        if (out.binding.property != "active") {
            f.Fail(path + "/component", "missing (only \"active\" may omit the component)");
            return false;
        }
        // Filled in here so that later binding code sees a component name for each curve. An
        // explicit empty string is treated like a missing field.
        out.binding.component = "SceneObject";
    }
    const json* keys = f.Array(item, "keys", path, true);
    if (!keys) return false;
    if (keys->empty()) {
        f.Fail(path + "/keys", "a curve needs at least one key");
        return false;
    }
    std::vector<Keyframe> frames;
    for (std::size_t k = 0; k < keys->size(); ++k) {
        const std::string kp = path + "/keys/" + std::to_string(k);
        const json& key = (*keys)[k];
        if (!f.Object(key, kp, {"time", "value", "mode"})) return false;
        auto time = f.Number(key, "time", kp, true);
        if (!time) return false;
        Keyframe frame;
        frame.time = static_cast<float>(*time);
        // Looked up by hand because two JSON types are accepted: true and false become 1 and 0,
        // which lets a curve drive on/off properties, and anything else must pass as a number.
        auto vit = key.find("value");
        if (vit == key.end()) {
            f.Fail(kp + "/value", "missing (expected a number or true/false)");
            return false;
        }
        if (vit->is_boolean()) {
            frame.value = vit->get<bool>() ? 1.0f : 0.0f;
        } else if (auto value = f.Number(key, "value", kp, true)) {
            frame.value = static_cast<float>(*value);
        } else {
            return false;
        }
        // A missing mode keeps the Keyframe default. The ok() test below tells that case apart
        // from a mode field that was present but faulty.
        if (auto mode = f.String(key, "mode", kp, false)) {
            auto parsed = ParseMode(*mode);
            if (!parsed) {
                f.Fail(kp + "/mode", "unknown mode '" + *mode + "' (linear, constant or smooth)");
                return false;
            }
            frame.mode = *parsed;
        } else if (!f.ok()) {
            return false;
        }
        // The time was narrowed to float before this test, as the length was, so a key written
        // with the same number as the length compares equal and is accepted.
        if (frame.time < 0.0f || frame.time > length) {
            f.Fail(kp + "/time", "key time outside the clip (0 to its length)");
            return false;
        }
        // Times must strictly increase: 0, 0.5, 0.5 is refused at the third key. Two times that
        // differ in the file but round to the same float are refused too.
        if (!frames.empty() && frame.time <= frames.back().time) {
            f.Fail(kp + "/time", "key times must increase");
            return false;
        }
        frames.push_back(frame);
    }
    out.curve = AnimationCurve(std::move(frames));
    return true;
}

bool ParseEvent(const json& item, const std::string& path, float length, JsonFaults& f,
                AnimationEvent& out) {
    if (!f.Object(item, path, {"time", "operation", "int", "float", "string"})) return false;
    auto time = f.Number(item, "time", path, true);
    if (!time) return false;
    if (*time < 0.0 || *time > length) {
        f.Fail(path + "/time", "event time outside the clip (0 to its length)");
        return false;
    }
    out.time = static_cast<float>(*time);
    auto operation = f.String(item, "operation", path, true);
    if (!operation) return false;
    if (operation->empty()) {
        f.Fail(path + "/operation", "empty operation name");
        return false;
    }
    out.operation = *operation;
    // Counts fields by presence, whatever their value, so the branches below can assume at most
    // one of them exists. With none, the argument stays std::monostate.
    const int given = static_cast<int>(item.contains("int")) +
                      static_cast<int>(item.contains("float")) +
                      static_cast<int>(item.contains("string"));
    if (given > 1) {
        f.Fail(path, "an event takes at most one argument (int, float or string)");
        return false;
    }
    // Read as 64 bits first so that a value such as 3000000000 is refused rather than cut down to
    // an int. A number written as 2.0 is refused as well, because it is not a JSON integer. The
    // casts choose which variant alternative is stored.
    if (auto it = item.find("int"); it != item.end()) {
        if (!it->is_number_integer() || it->get<long long>() < INT32_MIN ||
            it->get<long long>() > INT32_MAX) {
            f.Fail(path + "/int", "expected a 32-bit integer");
            return false;
        }
        out.argument = static_cast<int>(it->get<long long>());
    } else if (item.contains("float")) {
        auto v = f.Number(item, "float", path, true);
        if (!v) return false;
        out.argument = static_cast<float>(*v);
    } else if (item.contains("string")) {
        auto v = f.String(item, "string", path, true);
        if (!v) return false;
        out.argument = *v;
    }
    return true;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                    std::string* error) {
    JsonFaults f(file);
    auto fail = [&]() -> std::shared_ptr<AnimationClip> {
        if (error) *error = f.error();
        return nullptr;
    };
    auto root = anim_detail::ParseJson(text, f);
    if (!root) return fail();
    if (!f.Object(*root, "", {"name", "length", "curves", "events"})) return fail();
    auto clip = std::make_shared<AnimationClip>();
    clip->name_ = f.String(*root, "name", "", false).value_or("");
    // The length has to be read before curves and events, whose times are validated against it.
    // Zero is allowed; CollectEvents then takes its non-looping path and avoids dividing by zero.
    auto length = f.Number(*root, "length", "", true);
    if (!length) return fail();
    if (*length < 0.0) {
        f.Fail("/length", "expected a length of 0 or more seconds");
        return fail();
    }
    clip->length_ = static_cast<float>(*length);
    if (const json* curves = f.Array(*root, "curves", "", false)) {
        for (std::size_t i = 0; i < curves->size(); ++i) {
            ClipCurve curve;
            if (!ParseCurve((*curves)[i], "/curves/" + std::to_string(i), clip->length_, f, curve))
                return fail();
            clip->curves_.push_back(std::move(curve));
        }
    }
    if (const json* events = f.Array(*root, "events", "", false)) {
        for (std::size_t i = 0; i < events->size(); ++i) {
            AnimationEvent event;
            if (!ParseEvent((*events)[i], "/events/" + std::to_string(i), clip->length_, f, event))
                return fail();
            clip->events_.push_back(std::move(event));
        }
    }
    // Optional fields read with value_or go on after a fault, so a last look at the fault state is
    // needed before the clip is handed out.
    if (!f.ok()) return fail();
    std::stable_sort(
        clip->events_.begin(), clip->events_.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

// The pointers added to `out` point into events_, so they are valid only while this clip lives. A
// range that runs backwards adds nothing.
void AnimationClip::CollectEvents(double from, double to, bool includeFrom, bool loop,
                                  std::vector<const AnimationEvent*>& out) const {
    if (events_.empty() || to < from) return;
    // The open start keeps an event on the border of two consecutive ranges from firing twice;
    // includeFrom is for a range with no predecessor, where an event exactly at the start would
    // otherwise be lost.
    auto inRange = [&](double t) { return (t > from || (includeFrom && t == from)) && t <= to; };
    const double length = length_;
    if (!loop || length <= 0.0) {
        for (const auto& e : events_)
            if (inRange(e.time)) out.push_back(&e);
        return;
    }
    // Loop k plays clip time k*length .. (k+1)*length; an event at time `length` of loop k and
    // one at 0 of loop k+1 share a moment and both fire, in that order.
    const auto last = static_cast<long long>(std::floor(to / length));
    // A very short looping clip under a long frame would fire without end: keep the last loops.
    const auto first =
        std::max(static_cast<long long>(std::floor(from / length)) - 1, last - kMaxLoopsPerRange);
    // Playback has no loops before 0. For length 1, events at 0 and 0.5 and a range of 0.9 to 2.1,
    // loops 0 to 2 are tried and the events at 1, 1.5 and 2 are added.
    for (long long k = std::max(first, 0LL); k <= last; ++k) {
        for (const auto& e : events_) {
            const double t = static_cast<double>(k) * length + e.time;
            if (inRange(t)) out.push_back(&e);
        }
    }
}

}  // namespace engine
