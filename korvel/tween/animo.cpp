/*
 * Runs timed interpolations of floats, colors, vectors and rotations, handing the values to a
 * setter. The Anim overloads choose the lerper for their type and go through Start, which runs an
 * AnimusRoutine on one shared runner object; the overloads taking a Curve first turn it into a
 * function with GetTimeCurve. AnimEnumerator builds the same kind of routine but leaves running it
 * to the caller. Kill stops a started animation through the handle that Anim returned.
 */
#include "korvel/tween/animo.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/scene/world.h"
#include "korvel/util/persistent_instance.h"

namespace korvel {

namespace {

// Single-precision pi, as the curves are defined with it.
constexpr float kCurvePi = 3.1415927f;

// The one slot for the shared runner, created on first use and emptied by the static reset, after
// which Instance starts again from an empty slot.
engine::Ref<Animo>& Runner() {
    static engine::Ref<Animo> runner;
    return runner;
}

}  // namespace

KORVEL_STATIC_RESET(AnimoState) {
    Runner().reset();
}

KORVEL_REGISTER(Animo) {}

float Animo::linearCurve(float t) {
    return t;
}
// Starts fast and levels off, following a quarter of a sine wave: t = 0.5 already gives about
// 0.71.
float Animo::easeInCurve(float t) {
    return std::sin(t * kCurvePi * 0.5f);
}
// The mirror image of easeInCurve, with a slow start and a fast finish: t = 0.5 gives about 0.29.
float Animo::easeOutCurve(float t) {
    return 1.0f - std::cos(t * kCurvePi * 0.5f);
}
float Animo::easeInEaseOutCurve(float t) {
    return 0.5f - std::cos(t * kCurvePi) * 0.5f;
}

TimeCurve Animo::GetTimeCurve(Curve curveType) {
    switch (curveType) {
        case Curve::easeIn:
            return &Animo::easeInCurve;
        case Curve::easeOut:
            return &Animo::easeOutCurve;
        case Curve::easeInEaseOut:
            return &Animo::easeInEaseOutCurve;
        // A value without its own case falls back to linear, so the result can always be called.
        default:
            return &Animo::linearCurve;
    }
}

// The lerpers clamp t and give the end points exactly, so setters may test for equality.
float Animo::floatLerper(float a, float b, float t) {
    if (t >= 1) return b;
    if (t <= 0) return a;
    // From 2 to 10 at t = 0.25 this gives 4. At t = 1 rounding could miss b slightly, hence the
    // early return above.
    return a + (b - a) * t;
}

// Alpha is interpolated like the color channels, so a fade needs no separate animation.
engine::Color Animo::colorLerper(engine::Color a, engine::Color b, float t) {
    return {floatLerper(a.r, b.r, t), floatLerper(a.g, b.g, t), floatLerper(a.b, b.b, t),
            floatLerper(a.a, b.a, t)};
}

engine::Vec3 Animo::vector3Lerper(engine::Vec3 a, engine::Vec3 b, float t) {
    return {floatLerper(a.x, b.x, t), floatLerper(a.y, b.y, t), floatLerper(a.z, b.z, t)};
}

engine::Quat Animo::quaternionLerper(engine::Quat a, engine::Quat b, float t) {
    if (t >= 1) return b;
    if (t <= 0) return a;
    return engine::Slerp(a, b, t);
}

// Callers test the result for null before using it.
Animo* Animo::Instance() {
    return PersistentInstance(Runner(), "Animo");
}

// The common path of all Anim overloads. The template is defined in this source file, so a new
// value type needs its own Anim overload here, with a matching lerper. Start and end are passed by
// value, so later changes to the caller's variables don't affect a running animation.
template <class T>
engine::RoutineHandle Animo::Start(T start, T end, float duration, Lerper<T> lerper,
                                   Setter<T> setter, TimeCurve timeCurve) {
    Animo* runner = Instance();
    // Without a runner the setter is not called and the caller gets an empty handle, which Kill
    // accepts.
    if (!runner) return {};
    // An empty TimeCurve means linear; replacing it here spares the routine from calling an empty
    // function.
    if (!timeCurve) timeCurve = &Animo::linearCurve;
    return runner->StartRoutine(AnimusRoutine<T>(start, end, duration, std::move(lerper),
                                                 std::move(setter), std::move(timeCurve)));
}

// The setter is kept by the routine beyond this call, so whatever it captures must stay valid
// until the animation ends or is killed.
engine::RoutineHandle Animo::Anim(float start, float end, float duration, Setter<float> setter,
                                  TimeCurve timeCurve) {
    return Start<float>(start, end, duration, &Animo::floatLerper, std::move(setter),
                        std::move(timeCurve));
}
engine::RoutineHandle Animo::Anim(float start, float end, float duration, Setter<float> setter,
                                  Curve curve) {
    return Anim(start, end, duration, std::move(setter), GetTimeCurve(curve));
}

engine::RoutineHandle Animo::Anim(engine::Color start, engine::Color end, float duration,
                                  Setter<engine::Color> setter, TimeCurve timeCurve) {
    return Start<engine::Color>(start, end, duration, &Animo::colorLerper, std::move(setter),
                                std::move(timeCurve));
}
engine::RoutineHandle Animo::Anim(engine::Color start, engine::Color end, float duration,
                                  Setter<engine::Color> setter, Curve curve) {
    return Anim(start, end, duration, std::move(setter), GetTimeCurve(curve));
}

engine::RoutineHandle Animo::Anim(engine::Vec3 start, engine::Vec3 end, float duration,
                                  Setter<engine::Vec3> setter, TimeCurve timeCurve) {
    return Start<engine::Vec3>(start, end, duration, &Animo::vector3Lerper, std::move(setter),
                               std::move(timeCurve));
}
engine::RoutineHandle Animo::Anim(engine::Vec3 start, engine::Vec3 end, float duration,
                                  Setter<engine::Vec3> setter, Curve curve) {
    return Anim(start, end, duration, std::move(setter), GetTimeCurve(curve));
}

engine::RoutineHandle Animo::Anim(engine::Quat start, engine::Quat end, float duration,
                                  Setter<engine::Quat> setter, TimeCurve timeCurve) {
    return Start<engine::Quat>(start, end, duration, &Animo::quaternionLerper, std::move(setter),
                               std::move(timeCurve));
}
engine::RoutineHandle Animo::Anim(engine::Quat start, engine::Quat end, float duration,
                                  Setter<engine::Quat> setter, Curve curve) {
    return Anim(start, end, duration, std::move(setter), GetTimeCurve(curve));
}

// Bypasses Start and the runner, so there is no handle to give to Kill, and the default for an
// empty curve has to be applied here again.
engine::Routine Animo::AnimEnumerator(engine::Vec3 start, engine::Vec3 end, float duration,
                                      Setter<engine::Vec3> setter, TimeCurve timeCurve) {
    if (!timeCurve) timeCurve = &Animo::linearCurve;
    return AnimusRoutine<engine::Vec3>(start, end, duration, &Animo::vector3Lerper,
                                       std::move(setter), std::move(timeCurve));
}
engine::Routine Animo::AnimEnumerator(engine::Vec3 start, engine::Vec3 end, float duration,
                                      Setter<engine::Vec3> setter, Curve curve) {
    return AnimEnumerator(start, end, duration, std::move(setter), GetTimeCurve(curve));
}

void Animo::Kill(const engine::RoutineHandle& handle) {
    // Tested before the runner is fetched, so killing an animation that was never started does
    // nothing at all.
    if (!handle) return;
    if (Animo* runner = Instance()) runner->StopRoutine(handle);
}

}  // namespace korvel
