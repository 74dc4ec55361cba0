#pragma once
// A page that counts the framework's calls and exposes its protected parts to the tests.
#include "engine/core/type_registry.h"
#include "korvel/app/page.h"
#include "korvel/app/page_manager.h"

namespace korvel::test {

class ProbePage : public Page {
    KORVEL_TYPE(ProbePage, Page);

    ProbePage() = default;
    void Initialize() override { ++initialized; }
    void ResetPage() override { ++resets; }
    // A probe popup closes itself on the back key, as the app's popups do.
    void OnBackKey() override {
        ++backKeys;
        if (isPopup) PageManager::CloseModalPopup(this);
    }
    bool IsOnTop() const { return OnTop(); }
    engine::GroupOpacity* shownGroup() const { return currentGroup.get(); }

    int initialized = 0;
    int resets = 0;
    int backKeys = 0;
};

}  // namespace korvel::test
