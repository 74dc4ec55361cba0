#pragma once
// The animation controller component: runs a controller asset (found by resource path) on its
// object. Each frame, in the World's animation phase (after routines, before LateUpdate), every
// active and enabled animator advances by the scaled frame time, writes its clips' curves to the
// properties they name and fires the events passed over, calling the named operation on every
// component of its object that offers it. State and parameters are kept while disabled.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller_runtime.h"
#include "engine/anim/property_binding.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"

namespace engine {

class World;

class Animator : public Behaviour {
    KORVEL_TYPE(Animator, Behaviour);

    Animator() = default;
    ~Animator() override;

    // The controller asset; setting one restarts the state machine (parameters at defaults).
    const Asset<ControllerAsset>& controller() const { return controller_; }
    void SetController(const Asset<ControllerAsset>& controller);
    // Loads the controller at a resource path (logged and left empty when refused).
    void SetControllerPath(const std::string& path);
    // True once a controller is loaded.
    bool hasController() const { return runtime_ != nullptr; }

    // Parameters. Unknown names or names of another type log a warning and change nothing; without
    // a controller they change nothing either.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    // True while the trigger is set and no transition has consumed it.
    bool IsTriggerSet(const std::string& name) const;
    // True when `layer`'s current state has that name.
    bool IsInState(std::string_view state, int layer = 0) const;
    // The state machine (null without a controller), for tools and tests.
    const ControllerRuntime* runtime() const { return runtime_.get(); }

    // Advances by `deltaTime`, applies curves and fires events (the animation phase calls it).
    void Advance(float deltaTime);
    // Forgets property bindings so they are looked up again (after the hierarchy changed).
    void Rebind() { bindings_.clear(); }

    // Advances every active and enabled animator of `world`, in the order they were enabled.
    static void AdvanceAll(World& world, float deltaTime);
    // Empties the list of enabled animators (the static reset run when a World is created).
    static void ClearEnabled();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    bool EnsureRuntime();
    const std::vector<FloatSetter>& BindingsFor(const AnimationClip& clip);
    void ApplyCurves();
    void Fire(const AnimationEvent& event, const AnimationClip* clip);

    Asset<ControllerAsset> controller_;
    std::unique_ptr<ControllerRuntime> runtime_;
    std::map<const AnimationClip*, std::vector<FloatSetter>> bindings_;
    std::vector<ControllerRuntime::FiredEvent> fired_;
    bool loadFailed_ = false;
    bool listed_ = false;  // in the list of enabled animators
    void Unlist();
};

// Loader of controller assets by resource path for scene files (registered at program start).
void RegisterAnimationAssetLoader();

}  // namespace engine
