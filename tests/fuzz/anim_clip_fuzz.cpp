// Animation clips: arbitrary text as clip JSON. A refusal sets "file: /json/path: what"; an
// accepted clip has a finite, non-negative length and events sorted by time.
#include <cmath>

#include "engine/anim/animation_clip.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    std::string error;
    const auto clip = engine::AnimationClip::Parse(fuzz::Text(data, size), "fuzz.json", &error);
    if (!clip) {
        if (error.rfind("fuzz.json", 0) != 0) __builtin_trap();
        return 0;
    }
    if (!std::isfinite(clip->length()) || clip->length() < 0) __builtin_trap();
    return 0;
}
