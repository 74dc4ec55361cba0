#include "engine/anim/curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    const std::size_t n = keys_.size();
    tangents_.assign(n, 0.0f);
    // Catmull-Rom style slopes through the neighbours; the ends stay flat so a two-key smooth
    // segment eases in and out.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float dt = keys_[i + 1].time - keys_[i - 1].time;
        if (dt > 0.0f) tangents_[i] = (keys_[i + 1].value - keys_[i - 1].value) / dt;
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // First key after `time`; the segment starts one before it.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
    const std::size_t i = static_cast<std::size_t>(it - keys_.begin()) - 1;
    const Keyframe& a = keys_[i];
    const Keyframe& b = keys_[i + 1];
    const float span = b.time - a.time;
    if (a.mode == KeyMode::Constant || span <= 0.0f) return a.value;
    const float s = (time - a.time) / span;
    if (a.mode == KeyMode::Linear) return a.value + (b.value - a.value) * s;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * tangents_[i] + h01 * b.value +
           h11 * span * tangents_[i + 1];
}

}  // namespace engine
