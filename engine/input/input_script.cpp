/*
 * Queues scripted taps as Time passes them, each entry holding its time in x and its screen
 * position in y and z.
 */
#include "engine/input/input_script.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"

namespace engine {

KORVEL_REGISTER(InputScript) {
    KORVEL_FIELD(taps);
}

void InputScript::Update() {
    // Stops at the first tap not yet due, so `taps` must be sorted by time.
    while (done_ < taps.size() && Time::GetTime() >= taps[done_].x) {
        const Vec2 at{taps[done_].y, taps[done_].z};
        Log::Info("InputScript: tap at (" + std::to_string(int(at.x)) + ", " +
                  std::to_string(int(at.y)) + ")");
        Input::QueueTap(at);
        ++done_;
    }
}

}  // namespace engine
