// Every component of the label effects, widgets and utilities made from a scene file by its type
// name, with its scene settings read from the file.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_assets.h"
#include "engine/gfx/texture.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "korvel/app/text_button_helper.h"
#include "korvel/render/blur_mipmap.h"
#include "korvel/render/label_mesh.h"
#include "korvel/render/prepass_debug_view.h"
#include "korvel/render/target_prepass_camera.h"
#include "korvel/ui/ui_audio.h"
#include "korvel/ui/ui_position.h"
#include "korvel/ui/ui_quad.h"
#include "korvel/ui/ui_scaler.h"
#include "korvel/ui/ui_text_button.h"
#include "korvel/util/debug_log_broadcaster.h"
#include "korvel/util/text_localization.h"

namespace korvel {
namespace {

// One scene text puts the components side by side, and a single test loads it into a world and
// reads the settings back. Objects are found by name, nested ones by a path such as
// "UICanvas/Terms", so the names, nesting and numbers in the text and the expectations below have
// to change together. No frame is stepped: whatever the test sees was put in place by the load
// itself or is worked out when it is asked for.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Prepass", "components": [{"type": "Camera"},
      {"type": "TargetPrepassCamera", "size": 128, "blurIterations": 2}]},
    {"name": "Band", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"},
      {"type": "LabelMesh", "topWidth": 0.1, "bottomWidth": 0.12, "topRadius": 0.03, "bottomRadius": 0.04,
       "nDivisions": 6},
      {"type": "TargetMaterialHelper"}, {"type": "PrepassMaterialHelper"}, {"type": "ApplyOffset", "offset": [0, 0.01, 0]},
      {"type": "BlurMipmap", "source": "Labels/merlot", "Sigma": 1.5},
      {"type": "PrepassDebugView", "displayBuffer": 2}, {"type": "CopyMesh"}, {"type": "ScaleToVisibility", "scale": 0.5},
      {"type": "Billboard"}, {"type": "ColorCorrectDebug"}, {"type": "Comment", "notes": "the merlot band"},
      {"type": "FullScreenEffect"}]},
    {"name": "ARCamera", "active": false, "components": [{"type": "CameraCapture"}, {"type": "SyncCamera"}]},
    {"name": "Texts", "components": [{"type": "TextLocalization", "key": "Menu/Title"},
      {"type": "DebugLogBroadcaster", "enabled": false, "broadcastPort": 5005}]},
    {"name": "UICanvas", "transform": {"type": "UIRect"},
     "components": [{"type": "Canvas"}, {"type": "UICanvasScaler", "scaleMode": 0, "referenceResolution": [720, 1280]},
                    {"type": "UICanvasPPU", "referencePixelsPerUnit": 50}],
     "children": [
       {"name": "Terms", "transform": {"type": "UIRect", "sizeDelta": [300, 100]},
        "components": [{"type": "UITextButton", "text": "See <color=#C8A25A>rules</color>"},
                       {"type": "TextButtonHelper", "Pages": ["RulesPopup"], "colorChange": "#00FF00"}]},
       {"name": "Quad", "transform": {"type": "UIRect"},
        "components": [{"type": "UIQuad", "uv011": [0.5, 0.5], "uv1": [2, 3]}]},
       {"name": "Sounds", "components": [{"type": "AudioSource"}, {"type": "UIAudio", "selectVolume": 0.25}]}
     ]},
    {"name": "UI3D", "components": [{"type": "UIScaler", "scaleMode": 0, "referenceResolution": [720, 1280]}],
     "children": [{"name": "Badge", "components": [{"type": "Collider2D", "offset": [1, 2]},
       {"type": "UIPosition", "horizontalAnchor": 2, "verticalAnchor": 2, "offset": [-5, 5]}]}]}
  ]
})";

TEST(SceneTypes, EveryComponentLoadsByNameWithItsSettings) {
    // The load enables BlurMipmap, which fetches "Labels/merlot" at that moment, so the asset
    // loaders have to be registered before the text is read.
    engine::RegisterRenderAssetLoaders();  // what the rendering set-up of a run does
    engine::World world;
    // Opened before the load so that errors logged while components are made and enabled are
    // counted too; a load that returns true but logged an error still fails the test.
    engine::ScopedLogCapture log;
    ASSERT_TRUE(engine::SceneLoader::LoadText(world, kScene, "types.json"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    EXPECT_EQ(world.Find("Prepass")->GetComponent<TargetPrepassCamera>()->size, 128);
    auto* band = world.Find("Band");
    EXPECT_EQ(band->GetComponent<LabelMesh>()->nDivisions, 6);
    EXPECT_FLOAT_EQ(band->GetComponent<BlurMipmap>()->Sigma, 1.5f);
    // Stops here when the texture is missing, because the next check goes through source to reach
    // its name.
    ASSERT_TRUE(band->GetComponent<BlurMipmap>()->source) << "loaded when the component is enabled";
    EXPECT_EQ(band->GetComponent<BlurMipmap>()->source->name(), "merlot");
    // The blurred texture is named after its source, "merlot" giving "blurry_merlot", and it is
    // already in the renderer's own material although no frame has run.
    EXPECT_EQ(
        band->GetComponent<engine::MeshRenderer>()->material()->GetTexture("_LabelTex")->name(),
        "blurry_merlot");
    // Enums are written as numbers in the scene text: displayBuffer 2 has to arrive as
    // PrepassBlurred, so renumbering the enumerators would change what existing scene text means.
    EXPECT_EQ(band->GetComponent<PrepassDebugView>()->displayBuffer,
              PrepassDebugView::DisplayBuffer::PrepassBlurred);
    EXPECT_EQ(world.Find("Texts")->GetComponent<TextLocalization>()->key, "Menu/Title");
    EXPECT_EQ(world.Find("Texts")->GetComponent<DebugLogBroadcaster>()->broadcastPort, 5005);
    // The port is set but the component is loaded with "enabled" false, and the setting alone must
    // not start the sending.
    EXPECT_FALSE(world.Find("Texts")->GetComponent<DebugLogBroadcaster>()->IsSending());
    auto* terms = world.Find("UICanvas/Terms");
    // The text holds one coloured run, "rules", and that run gives one clickable rectangle; the
    // plain "See " before it gives none.
    EXPECT_EQ(terms->GetComponent<Vemora::UITextButton>()->buttonRects().size(), 1u);
    EXPECT_EQ(terms->GetComponent<TextButtonHelper>()->Pages,
              std::vector<std::string>{"RulesPopup"});
    EXPECT_EQ(world.Find("UICanvas/Quad")->GetComponent<UIQuad>()->uv1().y, 3);
    EXPECT_FLOAT_EQ(world.Find("UICanvas/Sounds")->GetComponent<UIAudio>()->selectVolume, 0.25f);
    // Here 0 stands for expand, the same number the text gives to UICanvasScaler.
    EXPECT_EQ(world.Find("UI3D")->GetComponent<UIScaler>()->scaleMode, ScaleMode::expand);
    // horizontalAnchor 2 is read as right; like the scale mode, it depends on the enumerator's
    // number.
    EXPECT_EQ(world.Find("UI3D/Badge")->GetComponent<UIPosition>()->horizontalAnchor,
              UIPosition::HorizontalAnchor::right);
}

}  // namespace
}  // namespace korvel
