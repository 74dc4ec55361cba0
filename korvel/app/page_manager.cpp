/*
 * Keeps the navigation state of the app in one process-wide record and changes it as fades finish.
 * The public calls filter out requests that would do nothing, then start PageTransitionCR on the
 * registered manager. That routine fades the outgoing page, then the incoming one, and updates the
 * stacks after each fade. Since routines for popups can overlap, each request gives its page a new
 * number, and a routine that finds a newer number after a wait leaves that page alone.
 */
#include "korvel/app/page_manager.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "korvel/tween/ui_fader.h"
#include "korvel/util/persistent_instance.h"
#include "korvel/util/utils.h"

namespace korvel {

namespace {

// Process-wide navigation state; reset when a World is created.
struct Navigation {
    engine::Ref<PageManager> instance;
    engine::Ref<engine::SceneObject> backdrop;
    // Can hold the same page more than once (A, B, A), unlike popupStack, because each visit is
    // added on top.
    std::vector<engine::Ref<Page>> pageStack;
    std::vector<engine::Ref<Page>> popupStack;
    std::vector<engine::Ref<Page>> pageList;
    engine::Ref<Page> currentPage;
    engine::Ref<Page> currentPopup;
    // Makes PageTransition refuse another page-to-page move and PreviousPage refuse to go back.
    bool inTransition = false;
};

Navigation& Nav() {
    static Navigation nav;
    return nav;
}

// Drops references whose page has been destroyed, so callers get no null entries.
std::vector<Page*> Live(const std::vector<engine::Ref<Page>>& refs) {
    std::vector<Page*> out;
    out.reserve(refs.size());
    for (const auto& r : refs)
        if (Page* p = r.get()) out.push_back(p);
    return out;
}

constexpr const char* kMainCanvasName = "UICanvas";
constexpr const char* kBackdropName = "Backdrop";

}  // namespace

KORVEL_STATIC_RESET(PageManagerState) {
    Nav() = Navigation{};
}

KORVEL_REGISTER(PageManager) {
    KORVEL_FIELD(canvases);
    KORVEL_FIELD(firstPage);
    type.Operation("HandleBackdrop", &Self::HandleBackdrop);
}

// ---- registration and start-up ---------------------------------------------------------------

PageManager* PageManager::Instance() {
    // A manager registers itself when it is made (Awake), so the instance is the registered one.
    return PersistentInstance(Nav().instance, "PageManager");
}

void PageManager::Register() {
    // A second manager is logged but still takes over; the older one then stops routing the back
    // key, as Update compares itself with the registered instance.
    if (PageManager* old = Nav().instance.get(); old && old != this)
        engine::Log::Error("two page managers: " + old->name() + " and " + name());
    Nav().instance = this;
}

void PageManager::Awake() {
    Register();
    Navigation& nav = Nav();
    nav.pageList.clear();

    nav.backdrop.reset();
    if (!canvases.empty()) {
        if (engine::SceneObject* first = canvases[0].get()) {
            for (engine::Transform* child : first->transform().children()) {
                if (child->sceneObject().name() == kBackdropName) {
                    nav.backdrop = &child->sceneObject();
                    break;
                }
            }
        }
    }

    for (const auto& canvasRef : canvases) {
        engine::SceneObject* canvas = canvasRef.get();
        if (!canvas) continue;
        std::vector<Page*> pages;
        for (Page* page : canvas->GetComponentsInChildren<Page>(true))
            if (&page->sceneObject() != canvas) pages.push_back(page);
        // Sibling indexes count within one parent, so pages under different parents can tie; the
        // stable sort keeps tied pages in the order they were collected. NextPage follows the
        // resulting list.
        std::stable_sort(pages.begin(), pages.end(), [](const Page* a, const Page* b) {
            return a->transform().GetSiblingIndex() < b->transform().GetSiblingIndex();
        });
        for (Page* page : pages) nav.pageList.emplace_back(page);
    }
}

void PageManager::OnEnable() {
    for (Page* page : Live(Nav().pageList)) {
        // A throwing page is logged and still hidden below, so one bad page doesn't keep the
        // others from being set up.
        try {
            page->Initialize();
        } catch (const std::exception& e) {
            engine::Log::Error("PageManager: initialising " + page->name() +
                               " failed: " + e.what());
        }
        page->sceneObject().SetActive(false);
    }
}

void PageManager::Start() {
    if (!firstPage.empty()) PageTransition(std::string_view(firstPage));
}

void PageManager::Update() {
    // Only the registered manager routes, so a second manager never delivers a press twice.
    if (Nav().instance.get() != this || !engine::Input::GetKeyDown(engine::Key::Escape)) return;
    // CurrentPopup changes only when a fade ends, so during a popup's fade in the key still goes
    // to whatever was on top before.
    Page* top = CurrentPopup() ? CurrentPopup() : CurrentPage();
    if (top && top->isActiveAndEnabled()) top->OnBackKey();
}

// ---- state -----------------------------------------------------------------------------------

engine::SceneObject* PageManager::backdrop() {
    return Nav().backdrop.get();
}
bool PageManager::InTransition() {
    return Nav().inTransition;
}
Page* PageManager::CurrentPage() {
    return Nav().currentPage.get();
}
Page* PageManager::CurrentPopup() {
    return Nav().currentPopup.get();
}
std::vector<Page*> PageManager::pageList() {
    return Live(Nav().pageList);
}
std::vector<Page*> PageManager::pageStack() {
    return Live(Nav().pageStack);
}
std::vector<Page*> PageManager::popupStack() {
    return Live(Nav().popupStack);
}

std::string PageManager::PageName(const Page* page) {
    return page ? page->name() : "<null>";
}

bool PageManager::IsPopup(const Page* page) {
    return page && page->isPopup;
}

// Compares whole names with letter case, skips destroyed pages and returns the first match in
// pageList order.
Page* PageManager::FindPage(std::string_view name) {
    for (const auto& ref : Nav().pageList) {
        Page* page = ref.get();
        if (page && PageName(page) == name) return page;
    }
    return nullptr;
}

Page* PageManager::GetPage(std::string_view name) {
    return FindPage(name);
}

// ---- navigation ------------------------------------------------------------------------------

bool PageManager::PageTransition(std::string_view name) {
    Page* page = FindPage(name);
    if (!page) {
        engine::Log::Error("page not found: " + std::string(name));
        return false;
    }
    return PageTransition(page);
}

// The current full-screen page is the one that leaves, even when the target is a popup;
// ShowModalPopup passes null instead and so keeps the page underneath.
bool PageManager::PageTransition(Page* page) {
    return PageTransition(CurrentPage(), page);
}

bool PageManager::PageTransition(Page* outPage, Page* inPage) {
    // A null side counts as a page here, so only a popup on either side gets past a running page
    // transition. This test comes before the same-page one, so asking for the current page during
    // a transition gives false.
    if (Nav().inTransition && !IsPopup(outPage) && !IsPopup(inPage)) return false;
    if (outPage == inPage) return true;
    // Each popup is on the stack once and only while it is shown: a popup already shown (or being
    // shown) is not shown again, and one already hidden (or being hidden) is not hidden again.
    if (IsPopup(outPage) && !outPage->navigationShows_) outPage = nullptr;
    if (IsPopup(inPage) && inPage->navigationShows_) inPage = nullptr;
    // True here means nothing needed doing; it doesn't tell the caller that a transition was
    // started.
    if (!outPage && !inPage) return true;
    if (PageManager* manager = Instance())
        manager->StartRoutine(manager->PageTransitionCR(outPage, inPage));
    return true;
}

unsigned PageManager::Request(Page& page, bool show) {
    page.navigationShows_ = show;
    // Showing a popup may take number 1 and closing it during its fade in number 2; the first
    // routine then wakes up, finds 2 instead of 1 and doesn't put the popup on the stack.
    return ++page.navigationTicket_;
}

bool PageManager::IsLatest(const engine::Ref<Page>& page, unsigned ticket) {
    const Page* p = page.get();
    return p && p->navigationTicket_ == ticket;
}

engine::Routine PageManager::PageTransitionCR(engine::Ref<Page> outPage, engine::Ref<Page> inPage) {
    Navigation& nav = Nav();
    nav.inTransition = !IsPopup(outPage.get()) && !IsPopup(inPage.get());
    // A newer request for either page (a popup closed while it fades in, shown again while it
    // fades out) takes over that page: this routine then leaves its state and visibility alone.
    const unsigned outTicket = outPage ? Request(*outPage, false) : 0;
    // The 0 for an absent page is never matched, because IsLatest gives false for an empty
    // reference whatever the number.
    const unsigned inTicket = inPage ? Request(*inPage, true) : 0;

    if (Page* in = inPage.get()) {
        // A page on a canvas that was switched off earlier would stay invisible unless its parent
        // is turned on again.
        if (engine::Transform* parent = in->transform().parent())
            if (!parent->sceneObject().activeSelf()) parent->sceneObject().SetActive(true);
    }

    // Remembered before the pages may go away during the fades.
    const bool outIsPopup = outPage && outPage->isPopup;
    const bool outIsPage = outPage && !outPage->isPopup;
    engine::Ref<engine::SceneObject> outParent;
    if (Page* out = outPage.get())
        if (engine::Transform* parent = out->transform().parent())
            outParent = &parent->sceneObject();

    bool outLeft = false;
    if (Page* out = outPage.get()) {
        co_await out->TransitionOut();
        // The page may have been destroyed or requested anew during the fade, so nothing may be
        // touched before this check.
        if (IsLatest(outPage, outTicket)) {
            Page* left = outPage.get();
            if (outIsPopup) {
                std::erase(nav.popupStack, engine::Ref<Page>(left));
                // The popup below becomes current again: with A under B, closing B makes A
                // current, while closing A leaves B current.
                nav.currentPopup =
                    nav.popupStack.empty() ? engine::Ref<Page>() : nav.popupStack.back();
            } else {
                // CurrentPage is null from here until the incoming page has finished its fade in.
                nav.currentPage.reset();
            }
            left->sceneObject().SetActive(false);
            outLeft = true;
        }
    }

    if (IsLatest(inPage, inTicket)) {
        Page* in = inPage.get();
        // Runs after the outgoing fade has ended, so two default fades at full alpha take 0.5 +
        // 0.5 = 1 s. The page is active before ResetPage and TransitionIn work on it.
        in->sceneObject().SetActive(true);
        in->ResetPage();
        co_await in->TransitionIn();
        if (IsLatest(inPage, inTicket)) {
            Page* shown = inPage.get();
            if (shown->isPopup) {
                // Erasing before adding moves the popup to the top and keeps it in the stack just
                // once.
                std::erase(nav.popupStack, engine::Ref<Page>(shown));
                nav.popupStack.emplace_back(shown);
                nav.currentPopup = shown;
            } else {
                nav.pageStack.emplace_back(shown);
                nav.currentPage = shown;
            }
        }
    }

    // Leaving a secondary canvas switches it off; the main canvas stays on.
    if (outIsPage && outLeft) {
        engine::SceneObject* from = outParent.get();
        engine::SceneObject* to = nullptr;
        if (Page* in = inPage.get())
            if (engine::Transform* parent = in->transform().parent()) to = &parent->sceneObject();
        // The canvas must stay on when the incoming page shares it, or that page would vanish with
        // it; the comparison uses the direct parents of both pages.
        if (from && (!inPage || to != from) && from->name() != kMainCanvasName)
            from->SetActive(false);
    }

    nav.inTransition = false;
}

bool PageManager::PreviousPage() {
    Navigation& nav = Nav();
    if (nav.inTransition) return false;
    // Two entries are popped because arriving pushes the target again: from A, B, C, both C and B
    // come off, and the transition to B leaves A, B.
    if (nav.pageStack.size() > 1) {
        nav.pageStack.pop_back();
        engine::Ref<Page> previous = nav.pageStack.back();
        nav.pageStack.pop_back();
        return PageTransition(previous.get());
    }
    // One entry or none leaves no page to return to.
    Utils::PauseApplication();
    return false;
}

bool PageManager::NextPage() {
    const std::vector<engine::Ref<Page>>& list = Nav().pageList;
    const int count = static_cast<int>(list.size());
    int i = -1;
    if (Page* current = CurrentPage()) {
        for (int k = 0; k < count; ++k)
            if (list[static_cast<size_t>(k)].get() == current) {
                i = k;
                break;
            }
    }
    // With no current page i is -1, so the first page is opened. On the last of five pages, min(5,
    // 4) equals i and nothing happens; an empty list gives -1 for both and ends the same way.
    const int j = std::min(i + 1, count - 1);
    if (j == i) return false;
    Page* next = list[static_cast<size_t>(j)].get();
    // Popups in the list are not skipped: one right after the current page stops the walk there.
    if (!next || next->isPopup) return false;
    return PageTransition(next);
}

void PageManager::RemoveFromHistory(const Page* page) {
    if (page)
        std::erase_if(Nav().pageStack,
                      [page](const engine::Ref<Page>& r) { return r.get() == page; });
}

bool PageManager::ShowModalPopup(Page* popup) {
    // A null popup starts no transition.
    return PageTransition(nullptr, popup);
}

bool PageManager::ShowModalPopup(std::string_view name) {
    Page* popup = FindPage(name);
    if (!popup) {
        engine::Log::Error("popup not found: " + std::string(name));
        return false;
    }
    return ShowModalPopup(popup);
}

bool PageManager::CloseModalPopup(Page* popup) {
    // Null is accepted too, so a caller may pass CurrentPopup() without testing it first.
    return PageTransition(popup, nullptr);
}

void PageManager::HandleBackdrop(bool state) {
    engine::SceneObject* object = backdrop();
    if (!object) {
        engine::Log::Warning("PageManager: no Backdrop to show or hide");
        return;
    }
    // Done before the fader is looked up, so a Backdrop without a UIFader still appears; hiding
    // one without a fader leaves it as it is.
    if (state) object->SetActive(true);
    UIFader* fader = object->GetComponent<UIFader>();
    if (!fader) {
        engine::Log::Warning("PageManager: Backdrop has no UIFader");
        return;
    }
    if (state)
        fader->FadeIn(kFadeDuration);
    else
        fader->FadeOut(kFadeDuration);
}

}  // namespace korvel
