/*
 * Runs the scan screen: it brings the AR camera up and down around the page fade, toggles the menu
 * and walkthrough popups, and acts on push messages. The flag active is true only between the end
 * of the fade in and the start of the fade out, and both the back key and push handling depend on
 * it. A push message is taken only while the overlay is on top, then its keys are carried out one
 * after another. Text from a message is checked before it is opened as an address and escaped
 * before it is logged.
 */
#include "korvel/app/scan_overlay.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/text.h"
#include "engine/core/type_builder.h"
#include "korvel/app/menu_page.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/services/push_notification.h"
#include "korvel/tracking/ar_camera_helper.h"
#include "korvel/util/utils.h"
#include "korvel/util/vemora_utils.h"
#include "platform/android/shell.h"

namespace korvel {

// Shared by the whole class and filled by Initialize; code that uses them must cope with an empty
// reference.
engine::Ref<UIFader> ScanOverlay::targetUI;
engine::Ref<engine::SceneObject> ScanOverlay::helperText_;
engine::Ref<engine::SceneObject> ScanOverlay::popupText_;

struct ScanOverlayStatics {
    static void Reset() {
        ScanOverlay::targetUI.reset();
        ScanOverlay::helperText_.reset();
        ScanOverlay::popupText_.reset();
    }
};
KORVEL_STATIC_RESET(ScanOverlayState) {
    ScanOverlayStatics::Reset();
}

KORVEL_REGISTER(ScanOverlay) {
    KORVEL_OP(HandleMenuButton);
    KORVEL_OP(HandleInfoButton);
}

namespace {

constexpr const char* kMenuPage = "MenuPage";
constexpr const char* kWalkthroughPage = "WalkthroughPage";

// Covers three cases: the key is absent (null pointer), it is present without a value, or its text
// is blank.
bool IsBlank(const std::optional<std::string>* value) {
    if (!value || !value->has_value()) return true;
    return engine::IsBlank(**value);
}

// True for an address with the http or https scheme (letter case of the scheme ignored).
bool IsWebAddress(const std::string& url) {
    // Raw control characters and spaces are never part of an address (RFC 3986 escapes them).
    for (const unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the scheme was lowered, so "HTTPS" passes; the text from the colon on must begin with
    // "://", so "http:" followed directly by a name is refused.
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
}

// The value as it can stand in one log line: control characters as \xNN, at most 200 bytes.
std::string Printable(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that the shifts below give indexes 0 to 15; a line feed
    // (0x0a) becomes \x0a. The cut counts input bytes, and an escaped byte grows to four
    // characters, so the result can be longer than 200. Bytes from 0x80 up pass unchanged.
    for (const unsigned char c : text.substr(0, 200)) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    // The full size is reported, so a text of 250 bytes ends in "... (250 bytes)".
    if (text.size() > 200) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

void ScanOverlay::Initialize() {
    targetUI = Utils::FindComponent<UIFader>(this, "TargetUI");
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "MenuButton"),
                       [this] { HandleMenuButton(); });
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "InfoButton"),
                       [this] { HandleInfoButton(); });
    helperText_ = Utils::FindSceneObject(&transform(), "HelperText");
    popupText_ = Utils::FindSceneObject(&transform(), "PopupText");
    if (engine::SceneObject* o = helperText_.get()) o->SetActive(false);
    if (engine::SceneObject* o = popupText_.get()) o->SetActive(false);
    // Starts from the faded-out state, since TransitionIn fades the target in each time the
    // overlay opens.
    FadeTargetUI(false);
}

engine::Routine ScanOverlay::TransitionIn() {
    // Read once, so the same answer decides both whether the camera starts and whether the dialog
    // appears after the fade. Without permission the overlay still opens, but with no camera.
    const bool permission = VemoraUtils::VemoraUtils::IsCameraAllowed();
    if (permission) {
        engine::RoutineHandle camera = ArCameraHelper::ActivateARCamera(true);
        // An empty handle gives nothing to wait for, so the routine lets one frame pass instead.
        if (camera)
            co_await camera;
        else
            co_await engine::NextFrame{};
    }
    FadeTargetUI(true);
    co_await Page::TransitionIn();
    if (!permission) PageManager::ShowModalPopup("NoCameraDialog");
    // Set last, so the back key and push messages are ignored until the overlay is fully shown.
    active = true;
}

engine::Routine ScanOverlay::TransitionOut() {
    // Cleared before the first wait, so a back key during the fade out can't start another step
    // back.
    active = false;
    FadeTargetUI(false);
    co_await Page::TransitionOut();
    // The camera is switched off only after the page has faded out. The request is made even if
    // the camera was never started for lack of permission.
    engine::RoutineHandle camera = ArCameraHelper::ActivateARCamera(false);
    if (camera) co_await camera;
}

void ScanOverlay::FadeTargetUI(bool shouldFadeIn) {
    UIFader* fader = targetUI.get();
    if (!fader) return;
    if (shouldFadeIn)
        fader->FadeIn(kTargetFadeDuration);
    else
        fader->FadeOut(kTargetFadeDuration);
}

void ScanOverlay::ActivateHelperText(bool on) {
    if (engine::SceneObject* o = helperText_.get()) o->SetActive(on);
}

void ScanOverlay::OnBackKey() {
    if (active) PageManager::PreviousPage();
}

void ScanOverlay::Update() {
    // An open popup makes OnTop false, so a message that arrives meanwhile is left pending until
    // the popup has closed.
    if (!active || !OnTop()) return;
    if (PushNotifications::ReceivedNotification()) HandlePushNotification();
}

void ScanOverlay::HandleMenuButton() {
    // Names the current popup only after its fade in. A second press during that fade sees no menu
    // yet and asks to show it again, which PageManager ignores because it is already being shown.
    Page* popup = PageManager::CurrentPopup();
    if (popup && popup->pageName() == kMenuPage) {
        PageManager::CloseModalPopup(popup);
        return;
    }
    // The close and the show run as two overlapping transitions; PageManager allows that for
    // popups, so the old one fades out while the menu fades in.
    if (popup) PageManager::CloseModalPopup(popup);
    PageManager::ShowModalPopup(kMenuPage);
}

void ScanOverlay::HandleInfoButton() {
    Page* popup = PageManager::CurrentPopup();
    // Testing popup first matters: without it, no popup and no page of that name would both be
    // null and count as a match.
    if (popup && popup == PageManager::GetPage(kWalkthroughPage)) {
        PageManager::CloseModalPopup(popup);
        return;
    }
    PageManager::CloseModalPopup(popup);
    PageManager::ShowModalPopup(kWalkthroughPage);
}

void ScanOverlay::HandlePushNotification() {
    if (!PushNotifications::ReceivedNotification()) return;
    // Taken before anything is done with it; an empty record ends here without logging the
    // analytics event.
    const PushNotifications::Record record = PushNotifications::EatPushNotification();
    if (!record) return;
    AnalyticsHelper::LogEvent("Push Notification");
    const StringDictionary& kvp = record->kvp;

    // The keys are independent, so one message may carry several and they run in this order.
    // HandleMenuButton is a toggle, but when called from Update no popup is current, so it opens
    // the menu.
    if (kvp.Contains("show-menu")) HandleMenuButton();
    if (kvp.Contains("launch-holiday-tips")) MenuPage::HandleHolidayTips();
    if (const auto* value = kvp.Find("show-page"); !IsBlank(value)) {
        // The value must equal a page name exactly. A popup is laid over the overlay, while a
        // full-screen page replaces the current page.
        if (Page* page = PageManager::GetPage(**value)) {
            if (page->isPopup) {
                engine::Log::Info("received notification: show-page valid popup");
                PageManager::ShowModalPopup(page);
            } else {
                engine::Log::Info("received notification: show-page valid page");
                PageManager::PageTransition(page);
            }
        } else {
            engine::Log::Warning("ScanOverlay::HandlePushNotification(): no page \"" +
                                 Printable(**value) + "\" to show from a push message");
        }
    }
    if (const auto* value = kvp.Find("open-url"); !IsBlank(value)) OpenPushUrl(**value);
}

void ScanOverlay::OpenPushUrl(const std::string& url) {
    // A push payload comes from outside: only web addresses go to the URL handler.
    if (!IsWebAddress(url)) {
        engine::Log::Warning("ScanOverlay::HandlePushNotification(): refused to open \"" +
                             Printable(url) +
                             "\" from a push message (only http and https addresses are opened)");
        return;
    }
    platform::android::OpenUrl(url);
}

}  // namespace korvel
