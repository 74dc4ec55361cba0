#pragma once
// An animation clip: a length, float curves bound by name to properties of objects below the
// controller's object, and events that call an operation by name at set times.
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/curve.h"

namespace engine {

// What a curve drives: the object at `path` below the controller's object ("" is the object
// itself, "A/B" walks children by name), a component type name ("Transform", "SceneObject" for
// the active flag, or any registered type) and a property ("localPosition.x", "active", "alpha",
// "color.a", "enabled", "material._Color.r"...).
struct CurveBinding {
    std::string path;
    std::string component;
    std::string property;
};

struct ClipCurve {
    CurveBinding binding;
    AnimationCurve curve;
};

// The argument an event passes: none, an integer, a float or a text.
using EventArgument = std::variant<std::monostate, int, float, std::string>;

struct AnimationEvent {
    float time = 0.0f;
    std::string operation;
    EventArgument argument;
};

// Readable form of an argument for messages and `korvel anim check` ("none", "int 2", ...).
std::string DescribeArgument(const EventArgument& argument);

class AnimationClip {
  public:
    // Parses clip JSON. On a fault returns null and sets `error` to "file: /json/path: what".
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& file,
                                                std::string* error);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    const std::vector<ClipCurve>& curves() const { return curves_; }
    // Sorted by time (ties keep file order).
    const std::vector<AnimationEvent>& events() const { return events_; }

    // Appends the events whose times fall in the clip-time range (from, to] (or [from, to] when
    // `includeFrom`), in time order. Times are unwrapped: with `loop`, loop k holds each event
    // at k * length + its time, so a range that covers several loops fires each loop's events.
    // Without `loop`, the range ends at the clip's length.
    void CollectEvents(double from, double to, bool includeFrom, bool loop,
                       std::vector<const AnimationEvent*>& out) const;

    // Test and tool construction.
    AnimationClip(std::string name, float length, std::vector<ClipCurve> curves,
                  std::vector<AnimationEvent> events);
    AnimationClip() = default;

  private:
    std::string name_;
    float length_ = 0.0f;
    std::vector<ClipCurve> curves_;
    std::vector<AnimationEvent> events_;
};

}  // namespace engine
