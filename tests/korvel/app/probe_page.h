#pragma once
// A page that counts the framework's calls and exposes its protected parts to the tests.
#include "engine/core/type_registry.h"
#include "korvel/app/page.h"

namespace korvel::test {

class ProbePage : public Page {
    KORVEL_TYPE(ProbePage, Page);

    ProbePage() = default;
    void Initialize() override { ++initialized; }
    void ResetPage() override { ++resets; }
    bool IsOnTop() const { return OnTop(); }
    engine::GroupOpacity* shownGroup() const { return currentGroup.get(); }

    int initialized = 0;
    int resets = 0;
};

}  // namespace korvel::test
