#pragma once
// Page: the base of every full-screen page and every modal popup. The page manager initialises it,
// resets it before every transition in, and runs its TransitionIn() / TransitionOut() routines;
// the defaults fade the page's own group opacity over half a second. Pages also fade sub-groups
// (panels) inside themselves.
//
// A page class that overrides one of the TransitionIn / TransitionOut overloads should add
// `using Page::TransitionIn;` (or Out) so the other overload stays visible.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/ui/group_opacity.h"

namespace korvel {

class Page : public engine::Behaviour {
    KORVEL_TYPE(Page, engine::Behaviour);

    Page() = default;

    // Scene setting: true for a modal popup, false for a full-screen page.
    bool isPopup = false;

    // Called by the manager each time it is enabled, before the page is hidden: look up controls
    // by name (Utils::FindComponent) and bind buttons (Utils::SetListener).
    virtual void Initialize() {}
    // Called right before every transition in.
    virtual void ResetPage() {}
    // Called by the page manager when the back key (Escape, the Android back button) goes down
    // while this page is on top (OnTop). Default: nothing.
    virtual void OnBackKey() {}
    // Overridable hooks the framework never calls.
    virtual void TransitionIn(float duration) { (void)duration; }
    virtual void TransitionOut(float duration) { (void)duration; }
    // Routine run by the manager to show the page: alpha to 0, then a 0.5 s fade to 1.
    virtual engine::Routine TransitionIn();
    // Routine run by the manager to hide the page: a fade to 0 over 0.5 s x alpha.
    virtual engine::Routine TransitionOut();

    // Fades a group (the page's own when null) to alpha 1 over duration x (1 - alpha); an inactive
    // group is activated first and starts from 0. Returns the tween's handle.
    engine::RoutineHandle FadeIn(engine::GroupOpacity* inGroup, float duration);
    // Fades a group (the page's own when null) to 0 over duration x alpha, then deactivates it and
    // clears currentGroup; an inactive group is left alone (empty handle).
    engine::RoutineHandle FadeOut(engine::GroupOpacity* outGroup, float duration);
    // Cross-fades between two sub-groups, half the duration each way; either may be null.
    // Returns the handle of the first tween.
    engine::RoutineHandle FadeTransition(engine::GroupOpacity* outGroup,
                                         engine::GroupOpacity* inGroup, float duration);

    // The alpha of the page's own group (1 when it has none).
    float alpha();
    void SetAlpha(float value);

    // The page's scene-object name.
    const std::string& pageName() const { return name(); }

  protected:
    // True when this page should react to input: the current popup when one is open, else the
    // current full-screen page.
    bool OnTop() const;
    // The group opacity on the page's own object, looked up on first use; null when it has none.
    engine::GroupOpacity* opacityGroup();

    // The sub-group currently shown by the sub-group fades, or null.
    engine::Ref<engine::GroupOpacity> currentGroup;

  private:
    friend class PageManager;

    engine::Ref<engine::GroupOpacity> opacityGroup_;
    bool opacityGroupLookedUp_ = false;
    // The running tween of the default page fade; a new fade kills it first.
    engine::RoutineHandle pageFadeCR_;
    // The page manager's bookkeeping: whether the latest request shows the page (true) or hides
    // it (false), and that request's number; a transition overtaken by a newer request for the
    // same page leaves the navigation state to the newer one.
    bool navigationShows_ = false;
    unsigned navigationTicket_ = 0;
};

}  // namespace korvel
