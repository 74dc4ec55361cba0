/*
 * Runs controller assets on scene objects, one step per frame. A global animation-phase hook calls
 * AdvanceAll, which walks a shared list of enabled animators; each one steps its
 * ControllerRuntime, writes the current clips' curves through cached property setters and then
 * calls operations for the events passed. The runtime is built on first need by EnsureRuntime, and
 * replacing the controller discards it together with the cached setters. The list holds raw
 * pointers, so an animator must leave it before it is destroyed.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/animation_assets.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Active and enabled animators in the order they were enabled.
std::vector<Animator*>& Enabled() {
    // A function-local static is built on first use, so the list exists whichever static
    // initialiser asks for it first.
    static std::vector<Animator*> list;
    return list;
}

Value ToValue(const EventArgument& argument) {
    struct Visitor {
        Value operator()(std::monostate) const { return Value(); }
        Value operator()(int v) const { return Value(v); }
        Value operator()(float v) const { return Value(v); }
        Value operator()(const std::string& v) const { return Value(v); }
    };
    return std::visit(Visitor{}, argument);
}

}  // namespace

// Registers the loader that lets a stored controller path be resolved, and the hook that drives
// the animators of the world being stepped.
KORVEL_INSTALL_STEP(AnimationPhase) {
    RegisterAnimationAssetLoader();
    World::AddGlobalHook(FramePhase::Animation, [](World& world) {
        Animator::AdvanceAll(world, static_cast<float>(world.time().deltaTime));
    });
}

KORVEL_STATIC_RESET(AnimatorState) {
    Animator::ClearEnabled();
    AnimationAssets::ClearCache();
}

// The property writes through SetController, so assigning it restarts the state machine. Fire
// finds operations by name, so a clip event can set or reset a trigger on an animator of the same
// object.
KORVEL_REGISTER(Animator) {
    type.Property("controller", &Self::controller, &Self::SetController);
    type.Operation("SetTrigger", &Self::SetTrigger);
    type.Operation("ResetTrigger", &Self::ResetTrigger);
}

void RegisterAnimationAssetLoader() {
    AssetLoaders::Register<ControllerAsset>(
        [](const std::string& path, std::string& error) -> std::shared_ptr<ControllerAsset> {
            // Assets are never changed after loading; the const is dropped only for Asset<T>.
            return std::const_pointer_cast<ControllerAsset>(
                AnimationAssets::LoadController(path, &error));
        });
}

Animator::~Animator() {
    Unlist();
}

// Reached from OnDisable, OnDestroy and the destructor, so it has to tolerate repeated calls;
// listed_ makes the later ones do nothing.
void Animator::Unlist() {
    if (!listed_) return;
    listed_ = false;
    std::erase(Enabled(), this);
}

// The cached setters are keyed by clip address and must go with the old runtime, since a freed
// clip's address could be reused by another clip. Clearing loadFailed_ has to come before
// EnsureRuntime, which would otherwise give up at once.
void Animator::SetController(const Asset<ControllerAsset>& controller) {
    controller_ = controller;
    runtime_.reset();
    bindings_.clear();
    loadFailed_ = false;
    EnsureRuntime();
}

void Animator::SetControllerPath(const std::string& path) {
    std::string error;
    auto asset = AnimationAssets::LoadController(path, &error);
    if (!asset) {
        Log::Error("Animator: " + error);
        // Keeps the refused path but drops the old runtime and setters, so the previous controller
        // does not go on playing after a failed change.
        controller_ = Asset<ControllerAsset>(path);
        runtime_.reset();
        bindings_.clear();
        loadFailed_ = true;  // reported once; not retried on every call
        return;
    }
    SetController(Asset<ControllerAsset>(path, std::const_pointer_cast<ControllerAsset>(asset)));
}

// Returns whether runtime_ can be used. An empty path is not marked as a failure, and a failed
// resolve is, so later calls return quickly without logging again.
bool Animator::EnsureRuntime() {
    if (runtime_) return true;
    if (loadFailed_ || controller_.path().empty()) return false;
    // A scene read before the loader existed keeps only the path; resolve it now (logs once).
    if (!controller_ && !controller_.Resolve()) {
        loadFailed_ = true;
        return false;
    }
    runtime_ = std::make_unique<ControllerRuntime>(controller_.shared());
    return true;
}

// The setters build the runtime when needed, so a parameter set before Awake is kept: Awake then
// finds the runtime in place and leaves it alone.
void Animator::SetTrigger(const std::string& name) {
    if (EnsureRuntime()) runtime_->SetTrigger(name);
}
void Animator::ResetTrigger(const std::string& name) {
    if (EnsureRuntime()) runtime_->ResetTrigger(name);
}
void Animator::SetBool(const std::string& name, bool value) {
    if (EnsureRuntime()) runtime_->SetBool(name, value);
}
// The getters are const and do not load anything; without a runtime they answer false or zero.
bool Animator::GetBool(const std::string& name) const {
    return runtime_ && runtime_->GetBool(name);
}
void Animator::SetInteger(const std::string& name, int value) {
    if (EnsureRuntime()) runtime_->SetInteger(name, value);
}
int Animator::GetInteger(const std::string& name) const {
    return runtime_ ? runtime_->GetInteger(name) : 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (EnsureRuntime()) runtime_->SetFloat(name, value);
}
float Animator::GetFloat(const std::string& name) const {
    return runtime_ ? runtime_->GetFloat(name) : 0.0f;
}
bool Animator::IsTriggerSet(const std::string& name) const {
    return runtime_ && runtime_->GetTrigger(name);
}
bool Animator::IsInState(std::string_view state, int layer) const {
    return runtime_ && runtime_->IsInState(layer, state);
}

void Animator::Awake() {
    EnsureRuntime();
}

// The guard keeps an animator from being listed twice, which would advance it twice per frame.
void Animator::OnEnable() {
    if (listed_) return;
    listed_ = true;
    Enabled().push_back(this);
}

void Animator::OnDisable() {
    Unlist();
}

void Animator::OnDestroy() {
    Unlist();
}

// Returns one setter per curve in curve order, with an empty setter where binding failed, so index
// i matches curves()[i]. Because failures are cached too, their warning appears once per clip
// until the bindings are cleared.
const std::vector<FloatSetter>& Animator::BindingsFor(const AnimationClip& clip) {
    auto it = bindings_.find(&clip);
    if (it != bindings_.end()) return it->second;
    std::vector<FloatSetter> setters;
    setters.reserve(clip.curves().size());
    for (const auto& curve : clip.curves()) {
        std::string why;
        setters.push_back(BindProperty(sceneObject(), curve.binding, &why));
        if (!setters.back())
            Log::Warning("Animator: clip '" + clip.name() + "' on '" + sceneObject().name() +
                         "' cannot animate " + curve.binding.component + "." +
                         curve.binding.property + ": " + why);
    }
    return bindings_.emplace(&clip, std::move(setters)).first->second;
}

void Animator::ApplyCurves() {
    // Layers are written in index order, so when two of them drive the same property the higher
    // layer's value remains.
    for (int layer = 0; layer < runtime_->LayerCount(); ++layer) {
        const auto& clip = runtime_->CurrentStateInfo(layer).clip;
        if (!clip || clip->curves().empty()) continue;
        const auto& setters = BindingsFor(*clip);
        const float t = runtime_->SampleTime(layer);
        for (std::size_t i = 0; i < setters.size(); ++i)
            if (setters[i]) setters[i](clip->curves()[i].curve.Evaluate(t));
    }
}

void Animator::Fire(const AnimationEvent& event, const AnimationClip* clip) {
    const Value argument = ToValue(event.argument);
    // Operations may add components; walk a snapshot of weak handles.
    std::vector<ObjectRef> targets;
    for (const auto& c : sceneObject().components()) targets.emplace_back(c.get());
    bool offered = false;
    for (const auto& ref : targets) {
        Object* target = ref.get();
        // The handle is null when an operation called earlier in this loop has destroyed the
        // component.
        if (!target || !HasOperation(*target, event.operation)) continue;
        // Set before the call, so a component that refuses the argument gives the warning below
        // but not the "no component offers" one as well.
        offered = true;
        if (!InvokeOperation(*target, event.operation, argument))
            Log::Warning("Animator: event " + event.operation + "(" +
                         DescribeArgument(event.argument) + ") of clip '" +
                         (clip ? clip->name() : "") + "' on '" + sceneObject().name() +
                         "': " + target->Type().name() + " does not take that argument");
    }
    if (!offered)
        Log::Warning("Animator: event " + event.operation + " of clip '" +
                     (clip ? clip->name() : "") + "' on '" + sceneObject().name() +
                     "': no component offers the operation");
}

void Animator::Advance(float deltaTime) {
    if (!EnsureRuntime()) return;
    // Keep the asset (and so its clips and events) alive even if an event swaps the controller.
    const auto asset = runtime_->assetPtr();
    fired_.clear();
    runtime_->Advance(deltaTime, fired_);
    // Curves are written before events fire, so the operations see this frame's animated values.
    ApplyCurves();
    // Iterates over a copy because an operation could call Advance on this animator again, which
    // clears fired_.
    const auto fired = fired_;
    for (const auto& f : fired) {
        // Checked before each event, since the previous one may have disabled this animator or
        // changed its controller; the remaining events are then dropped. Calling Advance on a
        // disabled animator therefore moves its state and curves but fires nothing.
        if (!isActiveAndEnabled() || !runtime_ || runtime_->assetPtr() != asset) break;
        Fire(*f.event, f.clip);
    }
}

// The flags must be cleared along with the list; an animator left marked as listed would be
// skipped by OnEnable and not advance again.
void Animator::ClearEnabled() {
    for (Animator* a : Enabled()) a->listed_ = false;
    Enabled().clear();
}

void Animator::AdvanceAll(World& world, float deltaTime) {
    // Events can enable or disable animators and so change the list during the walk. One enabled
    // during this pass is first advanced in the next.
    const std::vector<Animator*> snapshot = Enabled();
    for (Animator* a : snapshot) {
        // Earlier animators' events may disable later ones (destruction waits for the frame end).
        if (!a->listed_) continue;
        // The list is shared by all worlds, so animators of the others are passed over here.
        if (&a->sceneObject().world() != &world || !a->isActiveAndEnabled()) continue;
        a->Advance(deltaTime);
    }
}

}  // namespace engine
