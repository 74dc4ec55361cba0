// The map's pop-ups and the back key: the page manager hands the key to the page on top only,
// but the pop-ups go back one page whatever is on top, even a popup that ignores the key.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/page_manager.h"
#include "korvel/experience/popup_helper.h"

namespace korvel {
namespace {

// A page that goes back on the back key when on top, as the scan overlay does.
class GoesBackPage : public Page {
    KORVEL_TYPE(GoesBackPage, Page);

  public:
    GoesBackPage() = default;
    void OnBackKey() override {
        ++backKeys;
        PageManager::PreviousPage();
    }
    int backKeys = 0;
};

}  // namespace

KORVEL_REGISTER(GoesBackPage) {}

namespace {

class MapPopupsBackKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas = world.CreateObject("UICanvas");
        a = AddPage<Page>("A");
        b = AddPage<Page>("B");
        c = AddPage<GoesBackPage>("C");
        deaf = AddPage<Page>("Deaf");  // a popup whose back key does nothing
        deaf->isPopup = true;
        auto* m = world.CreateObject("Manager");
        m->SetActive(false);
        auto* manager = m->AddComponent<PageManager>();
        manager->canvases = {canvas};
        manager->firstPage = "A";
        m->SetActive(true);
        Frames(70);
        popupsObject = world.CreateObject("Popups");
        popupsObject->AddComponent<engine::GroupOpacity>();
        popupsObject->AddComponent<PopupHelper>();
        world.Step();
    }
    template <class T>
    T* AddPage(const char* name) {
        auto* o = world.CreateObject(name, &canvas->transform());
        o->SetActive(false);
        o->AddComponent<engine::GroupOpacity>();
        return o->AddComponent<T>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    void Open(Page* page) {
        ASSERT_TRUE(PageManager::PageTransition(page));
        Frames(70);
    }
    void PressBack() {
        engine::Input::QueueKeyPress(engine::Key::Escape);
        Frames(70);
    }

    engine::World world;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* popupsObject = nullptr;
    Page *a = nullptr, *b = nullptr, *deaf = nullptr;
    GoesBackPage* c = nullptr;
};

TEST_F(MapPopupsBackKeyTest, GoesBackAPageUnderAPopupThatIgnoresTheKey) {
    Open(b);
    ASSERT_TRUE(PageManager::ShowModalPopup(deaf));
    Frames(70);
    ASSERT_EQ(PageManager::CurrentPopup(), deaf);

    // Without the pop-ups in the scene the key reaches only the deaf popup: nothing happens.
    popupsObject->SetActive(false);
    PressBack();
    EXPECT_EQ(PageManager::CurrentPage(), b);

    popupsObject->SetActive(true);
    PressBack();
    EXPECT_EQ(PageManager::CurrentPage(), a);
    EXPECT_EQ(PageManager::pageStack(), std::vector<Page*>{a});
}

// The page on top goes back too, in the same frame: the second request meets the transition the
// first one started and is refused, so one press is one page back.
TEST_F(MapPopupsBackKeyTest, OnePressIsOnePageWhenThePageOnTopGoesBackToo) {
    Open(b);
    Open(c);
    ASSERT_EQ(PageManager::pageStack(), (std::vector<Page*>{a, b, c}));
    PressBack();
    EXPECT_EQ(c->backKeys, 1);
    EXPECT_EQ(PageManager::CurrentPage(), b);
    EXPECT_EQ(PageManager::pageStack(), (std::vector<Page*>{a, b}));
}

}  // namespace
}  // namespace korvel
