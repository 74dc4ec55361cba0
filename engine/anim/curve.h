#pragma once
// A float curve over time: keys with a value and how the segment after them interpolates.
#include <vector>

namespace engine {

// How the value moves from a key to the next one.
enum class KeyMode {
    Linear,    // straight line
    Constant,  // holds the key's value until the next key
    Smooth,    // cubic Hermite with automatic tangents (flat at the first and last key)
};

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    KeyMode mode = KeyMode::Linear;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    // Keys must be in ascending time (the clip loader checks); tangents are computed here.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // The value at `time`: the first key's value before it, the last key's after it.
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

  private:
    std::vector<Keyframe> keys_;
    std::vector<float> tangents_;  // slope at each key, used by smooth segments
};

}  // namespace engine
