#pragma once
// PageManager: the one navigation controller. It collects every Page under its canvases,
// initialises and hides them when enabled, opens `firstPage` before the first frame, and moves
// between pages and modal popups with fade transitions. Navigation state (page history, popup
// stack, page list) is process-wide; it is reset when a World is created. Main thread only.
//
// The back key goes to the page on top only (the current popup when one is open, else the
// current page): the registered manager calls that page's OnBackKey in its per-frame update.
//
// Start-up order: Awake registers the manager, finds "Backdrop" and collects the pages; OnEnable
// initialises and hides every page; Start opens `firstPage` (App's Start runs before it and sets
// the name).
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "korvel/app/page.h"

namespace korvel {

class PageManager : public engine::Behaviour {
    KORVEL_TYPE(PageManager, engine::Behaviour);

    PageManager() = default;

    // Seconds of a full page fade.
    static constexpr float kFadeDuration = 0.5f;

    // Scene settings.
    std::vector<engine::Ref<engine::SceneObject>> canvases;  // canvases holding the pages
    std::string firstPage;                                   // page opened before the first frame

    // The registered manager; when none is registered, a new persistent object "PageManager" with
    // a manager (and no pages) is made. Null only without a World.
    static PageManager* Instance();
    // The direct child "Backdrop" of the first canvas, or null.
    static engine::SceneObject* backdrop();

    // Navigation state.
    static bool InTransition();
    static Page* CurrentPage();
    static Page* CurrentPopup();
    // Every page found under the canvases, canvas by canvas in sibling order.
    static std::vector<Page*> pageList();
    // Page history (bottom first; the top is the current page) and open popups (bottom first).
    static std::vector<Page*> pageStack();
    static std::vector<Page*> popupStack();

    // The first page in pageList whose name equals `name` exactly, or null.
    static Page* GetPage(std::string_view name);
    // Opens the page named `name`; an unknown name logs "page not found: <name>" and gives false.
    static bool PageTransition(std::string_view name);
    // PageTransition(CurrentPage(), page).
    static bool PageTransition(Page* page);
    // Starts the transition from outPage to inPage (either may be null). A page-to-page transition
    // requested while one runs is refused (false); popup transitions never are. Same page: true,
    // nothing started. A popup already shown or being shown is not shown again, one hidden or
    // being hidden is not hidden again; a request overtaken by a newer one for the same page
    // leaves that page to the newer one. The popup stack so holds each shown popup once.
    static bool PageTransition(Page* outPage, Page* inPage);
    // Back one page in the history; at the root the app goes to the background (false).
    static bool PreviousPage();
    // Opens the page after the current one in pageList; false at the end or before a popup.
    static bool NextPage();
    // Takes every entry of `page` out of the page history, so going back never returns to it
    // (a passed age gate). The current page stays current.
    static void RemoveFromHistory(const Page* page);
    // PageTransition(null, popup).
    static bool ShowModalPopup(Page* popup);
    // Shows the popup named `name`; an unknown name logs "popup not found: <name>", false.
    static bool ShowModalPopup(std::string_view name);
    // PageTransition(popup, null).
    static bool CloseModalPopup(Page* popup);

    // Scene operation: true activates the backdrop and fades it in over 0.5 s; false fades it out.
    void HandleBackdrop(bool state);

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // Routes the back key to the page on top.
    void Update() override;

  private:
    void Register();
    engine::Routine PageTransitionCR(engine::Ref<Page> outPage, engine::Ref<Page> inPage);
    static std::string PageName(const Page* page);
    static bool IsPopup(const Page* page);
    // Records a request to show or hide `page`; its number.
    static unsigned Request(Page& page, bool show);
    // True while request `ticket` is the latest one for `page`.
    static bool IsLatest(const engine::Ref<Page>& page, unsigned ticket);
    static Page* FindPage(std::string_view name);
};

}  // namespace korvel
