#pragma once
// Animo: the app's small tween engine. A tween moves a float, colour, 3-vector or rotation from a
// start value to an end value over a duration, shaped by an easing curve, and hands every value to
// the caller's setter. Each tween is one frame routine on a hidden runner object ("Animo"), made on
// first use and kept across scene changes, so tweens outlive the components that started them.
//
// A tween's setter gets `start` at once (inside Anim), then one value at the end of every frame;
// the last value is exactly `end`. Progress follows the smoothed frame interval, so tweens stand
// still while the global time scale is 0. Main thread only.
#include <algorithm>
#include <functional>
#include <utility>

#include "engine/core/time.h"
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"

namespace korvel {

// Named easing curves.
enum class Curve : int { linear = 0, easeIn = 1, easeOut = 2, easeInEaseOut = 3 };

// Maps linear progress u in [0, 1] to eased progress.
using TimeCurve = std::function<float(float)>;
// Receives each value of a tween.
template <class T>
using Setter = std::function<void(T)>;
// Interpolates between a start and an end value.
template <class T>
using Lerper = std::function<T(T, T, float)>;

class Animo : public engine::Behaviour {
    KORVEL_TYPE(Animo, engine::Behaviour);

    Animo() = default;

    // Curves: all map 0 to 0 and 1 to 1. easeIn starts fast (a quarter sine), easeOut starts
    // slowly (one minus a quarter cosine), easeInEaseOut is the half-cosine S-curve.
    static float linearCurve(float t);
    static float easeInCurve(float t);
    static float easeOutCurve(float t);
    static float easeInEaseOutCurve(float t);
    // The curve for easeIn, easeOut or easeInEaseOut; any other value gives linearCurve.
    static TimeCurve GetTimeCurve(Curve curveType);

    // Starts a tween on the runner; returns its handle (wait on it, or pass it to Kill). Empty
    // when there is no World to run it in.
    static engine::RoutineHandle Anim(float start, float end, float duration, Setter<float> setter,
                                      TimeCurve timeCurve);
    static engine::RoutineHandle Anim(float start, float end, float duration, Setter<float> setter,
                                      Curve curve);
    static engine::RoutineHandle Anim(engine::Color start, engine::Color end, float duration,
                                      Setter<engine::Color> setter, TimeCurve timeCurve);
    static engine::RoutineHandle Anim(engine::Color start, engine::Color end, float duration,
                                      Setter<engine::Color> setter, Curve curve);
    static engine::RoutineHandle Anim(engine::Vec3 start, engine::Vec3 end, float duration,
                                      Setter<engine::Vec3> setter, TimeCurve timeCurve);
    static engine::RoutineHandle Anim(engine::Vec3 start, engine::Vec3 end, float duration,
                                      Setter<engine::Vec3> setter, Curve curve);
    static engine::RoutineHandle Anim(engine::Quat start, engine::Quat end, float duration,
                                      Setter<engine::Quat> setter, TimeCurve timeCurve);
    static engine::RoutineHandle Anim(engine::Quat start, engine::Quat end, float duration,
                                      Setter<engine::Quat> setter, Curve curve);

    // The 3-vector tween as a routine that is not started, for a caller that runs it itself.
    static engine::Routine AnimEnumerator(engine::Vec3 start, engine::Vec3 end, float duration,
                                          Setter<engine::Vec3> setter, TimeCurve timeCurve);
    static engine::Routine AnimEnumerator(engine::Vec3 start, engine::Vec3 end, float duration,
                                          Setter<engine::Vec3> setter, Curve curve);

    // The tween routine itself, not started (see the header comment for its steps).
    template <class T>
    engine::Routine Animus(T start, T end, float duration, Lerper<T> lerper, Setter<T> setter,
                           TimeCurve timeCurve);

    // Stops a tween: no further setter calls; the value stays where the last step left it. An
    // empty or finished handle is ignored.
    static void Kill(const engine::RoutineHandle& handle);

  private:
    // The runner, created (and made persistent) when none exists; null without a World.
    static Animo* Instance();
    template <class T>
    static engine::Routine AnimusRoutine(T start, T end, float duration, Lerper<T> lerper,
                                         Setter<T> setter, TimeCurve timeCurve);
    template <class T>
    static engine::RoutineHandle Start(T start, T end, float duration, Lerper<T> lerper,
                                       Setter<T> setter, TimeCurve timeCurve);

    static float floatLerper(float a, float b, float t);
    static engine::Color colorLerper(engine::Color a, engine::Color b, float t);
    static engine::Vec3 vector3Lerper(engine::Vec3 a, engine::Vec3 b, float t);
    static engine::Quat quaternionLerper(engine::Quat a, engine::Quat b, float t);
};

template <class T>
engine::Routine Animo::Animus(T start, T end, float duration, Lerper<T> lerper, Setter<T> setter,
                              TimeCurve timeCurve) {
    return AnimusRoutine<T>(start, end, duration, std::move(lerper), std::move(setter),
                            std::move(timeCurve));
}

// One step per frame at the end of the frame; the first runs synchronously when started.
template <class T>
engine::Routine Animo::AnimusRoutine(T start, T end, float duration, Lerper<T> lerper,
                                     Setter<T> setter, TimeCurve timeCurve) {
    // Progress is summed in double precision so that a tween of n frames' length ends after
    // exactly n frames instead of one late step that repeats the end value.
    double u = 0;
    setter(start);
    while (u < 1) {
        co_await engine::EndOfFrame{};
        if (duration > 0) {
            u = std::min(1.0, u + static_cast<double>(engine::Time::SmoothDeltaTime()) / duration);
            if (static_cast<float>(u) >= 1.0f) u = 1;
        } else {
            u = 1;
        }
        setter(lerper(start, end, timeCurve(static_cast<float>(u))));
    }
}

}  // namespace korvel
