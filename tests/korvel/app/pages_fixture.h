/*
 * Lets page tests drive the real pages through one shared scene. SetUp installs the addresses, and
 * a test then calls BuildScene, which creates the pages under one canvas and activates the manager
 * last, because activation is when it collects them. Tests act through Press, BackKey and Push,
 * then run frames so that input is read and fades advance. Results are read from the page
 * pointers, which are null until BuildScene has run, or from the runtime's records through Opened
 * and Shared.
 */
#pragma once
// The app's UI scene for the page tests: a "UICanvas" with the backdrop, the scan overlay, the
// menu, about, walkthrough, end, rules, no-camera and notification pages, an info popup, the
// page manager opening "ScanOverlay", and the AR camera with its helper. Deployment links are
// fixed test addresses; the Android runtime records what it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/camera.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/about_page.h"
#include "korvel/app/end_page.h"
#include "korvel/app/info_popup.h"
#include "korvel/app/menu_page.h"
#include "korvel/app/no_camera_dialog.h"
#include "korvel/app/notification_popup.h"
#include "korvel/app/official_rules_page.h"
#include "korvel/app/page_manager.h"
#include "korvel/app/scan_overlay.h"
#include "korvel/app/walkthrough_page.h"
#include "korvel/services/push_notification.h"
#include "korvel/tracking/ar_camera_helper.h"
#include "korvel/tween/ui_fader.h"
#include "korvel/ui/ui_drag.h"
#include "korvel/util/app_addresses.h"
#include "platform/android/desktop_runtime.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/deploy/deployment.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {

inline AppAddresses TestAddresses() {
    AppAddresses d;
    d.brandSite = "https://www.brand.example";
    d.brandSiteHost = "www.brand.example";
    d.retailerLocator = "https://find.brand.example";
    d.retailerLocatorHost = "find.brand.example";
    d.couponSite = "https://www.offers.example";
    d.couponDomain = "offers.example";
    d.contactSite = "https://www.owner.example";
    d.socialNetworkName = "Social";
    d.socialNetworkPage = "https://social.example/brand";
    d.instagramPage = "https://www.instagram.com/brand";
    return d;
}

// WriteTo fills in the deployment, so the tests need not know under which keys the addresses are
// stored.
inline platform::deploy::Deployment TestLinks() {
    platform::deploy::Deployment d;
    TestAddresses().WriteTo(d);
    return d;
}

class PagesTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        // The links are in place before BuildScene creates any page, so it does not matter at what
        // moment a page reads them.
        platform::deploy::SetCurrent(TestLinks());
    }

    // Builds the scene and starts the manager; `cameraAllowed` is the permission's answer. With
    // `settle` the first page's transition has ended on return; else no frame has run yet.
    void BuildScene(bool cameraAllowed = true, bool settle = true) {
        // A refusal needs a runtime of its own, installed before the camera and the pages exist so
        // that they ask the right one. The new configuration starts from defaults, so the headless
        // flag and the data folder have to be given again.
        if (!cameraAllowed) {
            platform::android::DesktopConfig android;
            android.headless = true;
            android.dataFolder = dataDir;
            android.cameraAllowed = false;
            platform::android::InstallDesktopRuntime(android);
        }
        engine::SceneObject* cameraObject = Make("ARCamera");
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        camera->isMain = true;
        arCamera = cameraObject->AddComponent<platform::ar::ArCameraBehaviour>();
        // The camera component starts disabled, so when a test finds it running, the overlay
        // switched it on and not the scene.
        arCamera->SetEnabled(false);
        arCamera->cameraSource = "synthetic:empty@64x64";
        Make("ArCameraHelper")->AddComponent<ArCameraHelper>();

        canvas = Make("UICanvas");
        engine::SceneObject* backdropObject = Make("Backdrop", canvas);
        // Transparent to begin with, as no popup is open yet.
        backdropObject->AddComponent<engine::GroupOpacity>()->SetAlpha(0);
        backdrop = backdropObject->AddComponent<UIFader>();

        // Creation order is sibling order, and with it the order of the manager's page list: the
        // two full pages come first and the popups follow.
        overlay = AddPage<ScanOverlay>("ScanOverlay", false);
        engine::SceneObject* target = Make("TargetUI", &overlay->sceneObject());
        targetGroup = target->AddComponent<engine::GroupOpacity>();
        target->AddComponent<UIFader>();
        Make("HelperText", &overlay->sceneObject());
        Make("PopupText", &overlay->sceneObject());
        AddButton(overlay, "MenuButton");
        AddButton(overlay, "InfoButton");

        about = AddPage<AboutPage>("AboutPage", false);
        AddButton(about, "BackButton");
        AddButton(about, "MenuButton");
        engine::SceneObject* cropped = Make("DragCropped", &about->sceneObject());
        engine::SceneObject* panel = Make("DragPanel", cropped);
        card = panel->AddComponent<engine::UIRect>();
        drag = panel->AddComponent<UIDrag>();
        drag->scale = false;
        AddButton(panel, "ScanLabel");
        AddButton(panel, "ContactButton");
        scrollbar = Make("ScrollBar", &about->sceneObject())->AddComponent<engine::Scrollbar>();

        menu = AddPage<MenuPage>("MenuPage", true);
        // This button sits one level down, so its path from the page is "Header/CloseButton". The
        // no-camera dialog's button is reached as "Image/CloseButton" in the same way.
        AddButton(Make("Header", &menu->sceneObject()), "CloseButton");
        for (const char* name : {"ScanLabel", "ExploreWines", "WhereToBuy", "CouponOffers",
                                 "HolidayTips", "ShareButton", "Social", "Instagram"})
            AddButton(menu, name);

        walkthrough = AddPage<WalkthroughPage>("WalkthroughPage", true);
        AddButton(walkthrough, "SkipButton");
        AddButton(walkthrough, "WebsiteLink");
        noCamera = AddPage<NoCameraDialog>("NoCameraDialog", true);
        AddButton(Make("Image", &noCamera->sceneObject()), "CloseButton");
        endPage = AddPage<EndPage>("EndPage", true);
        AddButton(endPage, "CloseButton");
        AddButton(endPage, "WebsiteButton");
        rules = AddPage<OfficialRulesPage>("OfficialRulesPage", true);
        AddButton(rules, "CloseButton");
        notification = AddPage<NotificationPopup>("NotificationPopup", true);
        AddButton(notification, "CloseButton");

        // Built last and inactive: the pages must exist and the two fields must be set before
        // activation, which collects the pages and opens the first one.
        engine::SceneObject* managerObject = Make("PageManager", nullptr, false);
        manager = managerObject->AddComponent<PageManager>();
        manager->canvases = {canvas};
        manager->firstPage = "ScanOverlay";
        managerObject->SetActive(true);
        // Without this, a test can watch the opening transition frame by frame, for example to act
        // while a dialog is still fading in.
        if (settle) Settle();
    }

    template <class P>
    P* AddPage(const std::string& name, bool popup) {
        // The pages are not created inactive here, since the manager hides them when it collects
        // them.
        engine::SceneObject* o = Make(name, canvas);
        o->AddComponent<engine::GroupOpacity>();
        auto* page = o->template AddComponent<P>();
        page->isPopup = popup;
        return page;
    }
    engine::Button* AddButton(engine::Component* page, const std::string& name) {
        return AddButton(&page->sceneObject(), name);
    }
    engine::Button* AddButton(engine::SceneObject* parent, const std::string& name) {
        return Make(name, parent)->AddComponent<engine::Button>();
    }
    // The button at `path` below a page (fails the test when it is missing).
    static engine::Button* ButtonOf(engine::Component* page, const std::string& path) {
        // Find follows a path relative to the page, such as "Header/CloseButton". ASSERT cannot be
        // used in a function that returns a value, so a missing path is recorded as a failure and
        // null is returned.
        engine::Transform* t = page->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->sceneObject().GetComponent<engine::Button>() : nullptr;
    }
    void Press(engine::Component* page, const std::string& path) {
        // Does nothing on a null button, so a wrong path ends as a reported failure and not as a
        // crash.
        if (engine::Button* b = ButtonOf(page, path)) b->Press();
    }

    // Long enough for any fade out plus fade in.
    void Settle() { Frames(70); }
    void BackKey() {
        // Queuing alone has no effect until a frame reads the key. Anything that fades as a result
        // needs a Settle afterwards.
        engine::Input::QueueKeyPress(engine::Key::Escape);
        Frames(1);
    }
    // Delivers a push message as the client would.
    static void Push(std::vector<std::pair<std::string, std::string>> data) {
        platform::push::Message m;
        m.messageId = "m-1";
        // The pairs keep the order in which the test wrote them, which matters to tests where one
        // key is refused and a later one must still act.
        m.data = std::move(data);
        // This only hands the message over. The overlay acts on it in a later frame, and not
        // before it is on top.
        PushNotifications::OnMessageReceived(m);
    }
    // URLs handed to the desktop's URL handler, oldest first.
    static std::vector<std::string> Opened() {
        // Starts from the last ClearRecorded and skips other kinds of record, so a move to the
        // background does not disturb a comparison of addresses.
        std::vector<std::string> out;
        for (const auto& r : platform::android::Recorded())
            if (r.what == "openUrl") out.push_back(r.detail);
        return out;
    }
    static std::vector<std::string> Shared() {
        std::vector<std::string> out;
        for (const auto& r : platform::android::Recorded())
            if (r.what == "shareUrl") out.push_back(r.detail);
        return out;
    }
    // The value of `key` of one event's properties ("<none>" without it).
    static std::string Property(const platform::analytics::StoredEvent& e, const std::string& key) {
        // An event without properties and one that lacks the key give the same answer. The marker
        // keeps both apart from a key whose value is empty.
        if (!e.properties) return "<none>";
        for (const auto& [k, v] : *e.properties)
            if (k == key) return v;
        return "<none>";
    }

    engine::SceneObject* canvas = nullptr;
    platform::ar::ArCameraBehaviour* arCamera = nullptr;
    UIFader* backdrop = nullptr;
    ScanOverlay* overlay = nullptr;
    // Opacity of the overlay's target frame, by which tests measure its fades.
    engine::GroupOpacity* targetGroup = nullptr;
    AboutPage* about = nullptr;
    engine::UIRect* card = nullptr;
    UIDrag* drag = nullptr;
    engine::Scrollbar* scrollbar = nullptr;
    MenuPage* menu = nullptr;
    WalkthroughPage* walkthrough = nullptr;
    NoCameraDialog* noCamera = nullptr;
    EndPage* endPage = nullptr;
    OfficialRulesPage* rules = nullptr;
    NotificationPopup* notification = nullptr;
    PageManager* manager = nullptr;
};

}  // namespace korvel::test
