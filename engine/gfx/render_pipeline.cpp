/*
 * Renders a frame: the hook that Install adds calls RenderFrame, which clears the screen target,
 * runs RenderCamera for the cameras, draws the UI list and then ages the temporary textures.
 * RenderCamera first collects items from the visible renderers, running their callbacks, and only
 * then binds and clears its target, sorts the items and draws them. A camera with image hooks
 * draws into a temporary texture that passes from hook to hook until the result lands in the real
 * target. The current camera, the UI source and the draw count are plain globals shared by these
 * steps, so they have to run on one thread.
 */
#include "engine/gfx/render_pipeline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "engine/core/time.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/render_assets.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/ui_bridge.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace engine {

// Set for the length of RenderCamera, so code run by callbacks and hooks can tell which camera it
// serves.
extern Camera* g_currentCamera;

namespace {

RenderPipeline::UiSource g_uiSource;
// Counts mesh passes, not UI draws. Only RenderFrame resets it, so a RenderCamera call made
// between frames adds to the last frame's number.
long g_drawCount = 0;

constexpr int kQueueGeometry = 2000;
// Queues from this value up, Overlay included, are sorted back to front; lower ones keep
// collection order.
constexpr int kQueueTransparent = 3000;

// A known Queue tag wins. With a missing or unknown tag the blend mode of pass 0 decides: a
// blending shader goes to the transparent queue, where it is drawn after the opaque ones.
int QueueOf(const Shader& shader) {
    const std::string q = shader.GetTag("Queue");
    if (q == "Background") return 1000;
    if (q == "Geometry") return kQueueGeometry;
    if (q == "Transparent") return kQueueTransparent;
    if (q == "Overlay") return 4000;
    return shader.PassState(0).blend == BlendMode::Off ? kQueueGeometry : kQueueTransparent;
}

// One sub-mesh to draw, gathered before the target is bound. It holds plain pointers and owns
// nothing; the sort reads only queue, distance and order.
struct Item {
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Mat4 model;
    const Material* material = nullptr;
    Shader* shader = nullptr;
    int queue = kQueueGeometry;
    float distance = 0;
    std::uint64_t order = 0;
};

// Sphere-in-frustum test of world bounds against a view-projection matrix.
bool Visible(const Mat4& viewProj, const Bounds& b) {
    // The length of the extents is the radius of the sphere around the box: extents (1, 2, 2) give
    // 3.
    const float radius = b.extents.length();
    const Vec4 rows[4] = {viewProj.Row(0), viewProj.Row(1), viewProj.Row(2), viewProj.Row(3)};
    // A point is in view when -w <= x, y, z <= w in clip space. Each of the six inequalities is
    // one plane made from matrix rows: w + x >= 0 becomes rows[3] + rows[0].
    const Vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                            rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (const Vec4& p : planes) {
        const float len = p.xyz().length();
        // A plane with almost no normal cannot reject anything, and dividing by its length would
        // blow up.
        if (len < 1e-12f) continue;
        // Dividing by the normal's length gives a distance in world units that compares with the
        // radius. With radius 3, a centre 2 units outside a plane is kept and one 4 units outside
        // is rejected.
        if ((Dot(p.xyz(), b.center) + p.w) / len < -radius) return false;
    }
    return true;
}

// Collects the components that implement I, in component order. A Behaviour must be active and
// enabled; a component that is not a Behaviour has no such switch and always counts.
template <class I>
std::vector<I*> Receivers(const SceneObject& object) {
    std::vector<I*> out;
    for (const auto& c : object.components()) {
        auto* behaviour = dynamic_cast<Behaviour*>(c.get());
        if (behaviour && !behaviour->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<I*>(c.get())) out.push_back(r);
    }
    return out;
}

void SetViewportRect(GpuDevice& device, const Rect& r) {
    device.SetViewport(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                       static_cast<int>(r.height));
}

}  // namespace

void RenderPipeline::RenderCamera(Camera& camera) {
    profile::Zone zone("camera", "render");
    GpuDevice& device = GraphicsDevice::Current();
    // A camera without a texture of its own draws to the screen. Holding the shared pointer keeps
    // the target alive while callbacks and hooks run.
    std::shared_ptr<RenderTexture> target =
        camera.targetTexture() ? camera.targetTexture() : Graphics::ScreenTarget();
    // Collected before the renderers' callbacks, because having hooks or not decides where the
    // camera draws.
    const std::vector<RenderImageReceiver*> hooks =
        Receivers<RenderImageReceiver>(camera.sceneObject());
    const Rect pixel = camera.pixelRect();
    // Leaves before the render count, the current camera or the temporary pool is touched, so
    // there is nothing to undo.
    if (pixel.width <= 0 || pixel.height <= 0) return;

    // With image hooks the camera draws into a temporary image of its viewport's size.
    std::shared_ptr<RenderTexture> drawTarget = target;
    Rect drawRect = pixel;
    if (!hooks.empty()) {
        drawTarget = RenderTexture::GetTemporary(static_cast<int>(pixel.width),
                                                 static_cast<int>(pixel.height), 24);
        // The temporary covers just the viewport, so drawing starts at its origin: a 960x1080
        // viewport at x = 960 draws at x = 0 here and is moved into place by BlitInto at the end.
        drawRect = Rect{0, 0, pixel.width, pixel.height};
    }
    // Put back at the end, so a camera rendered from inside another one's callback leaves the
    // outer camera current.
    Camera* previous = g_currentCamera;
    g_currentCamera = &camera;
    ++camera.renderCount_;

    // Matrices, time and lights are copied before the renderers' callbacks run, so a change a
    // callback makes to them does not reach this render.
    FrameUniforms frame;
    frame.view = camera.worldToCameraMatrix();
    frame.projection = camera.projectionMatrix();
    frame.cameraPosition = camera.transform().position();
    frame.time = Time::GetTime();
    frame.targetWidth = static_cast<int>(drawRect.width);
    frame.targetHeight = static_cast<int>(drawRect.height);
    frame.ambient = Light::ambient();
    for (Light* l : Light::activeLights()) {
        LightData d;
        d.directional = l->type == LightType::Directional;
        d.positionOrDirection =
            d.directional ? l->transform().forward() : l->transform().position();
        d.color = l->color;
        d.intensity = l->intensity;
        d.range = l->range;
        frame.lights.push_back(d);
    }
    const Mat4 viewProj = frame.projection * frame.view;
    // With a replacement tag, only shaders whose value for it equals the replacement's are drawn:
    // an "Opaque" replacement skips "Transparent" ones. If the tag is empty or the replacement
    // lacks it, everything is drawn with the replacement.
    const Shader* replacement = camera.replacementShader().get();
    const std::string replacementValue = replacement && !camera.replacementTag().empty()
                                             ? replacement->GetTag(camera.replacementTag())
                                             : std::string();

    std::vector<Item> items;
    std::uint64_t order = 0;
    // Copy: callbacks may create or destroy renderers.
    const std::vector<Renderer*> renderers = Renderer::all();
    for (Renderer* r : renderers) {
        if (!r->isActiveAndEnabled()) continue;
        // The range test must come before the shift, which is undefined for a negative or too
        // large count. Layer 3 needs bit 3 of the mask, value 8.
        if (r->layer < 0 || r->layer > 31 || !((camera.cullingMask >> r->layer) & 1)) continue;
        auto* meshRenderer = dynamic_cast<MeshRenderer*>(r);
        auto* particles = dynamic_cast<ParticleSystem*>(r);
        // Renderers with nothing to draw leave here, before the bounds test and without a
        // callback.
        if (meshRenderer && !meshRenderer->mesh()) continue;
        if (particles && particles->particleCount() == 0) continue;
        if (!Visible(viewProj, r->worldBounds())) continue;
        for (WillRenderObjectReceiver* w : Receivers<WillRenderObjectReceiver>(r->sceneObject())) {
            w->OnWillRenderObject();
        }
        if (!r->isActiveAndEnabled()) continue;  // a callback may switch it off
        Mesh* mesh = nullptr;
        Mat4 model = Mat4::Identity();
        if (meshRenderer) {
            std::shared_ptr<Mesh> m = meshRenderer->mesh();  // the callback may have changed it
            if (!m) continue;
            mesh = m.get();
            model = r->transform().localToWorld();
        } else if (particles) {
            // Built for this camera and drawn with the identity matrix, so its vertices have to be
            // in world space already.
            mesh = &particles->BuildMesh(camera);
        } else {
            continue;
        }
        const auto& materials = r->sharedMaterials();
        const int subMeshes = std::max(mesh->subMeshCount(), 1);
        for (int s = 0; s < subMeshes; ++s) {
            const Material* material = s < static_cast<int>(materials.size())
                                           ? materials[static_cast<std::size_t>(s)].get()
                                           : nullptr;
            // Sub-mesh 0 is drawn even without a material, using the fallback shader; later
            // sub-meshes need a slot of their own. Three sub-meshes with one material give one
            // item, while a null slot inside the list still draws with the fallback.
            if (s >= static_cast<int>(materials.size()) && s > 0) break;
            Shader* shader = material && material->shader() ? material->shader().get()
                                                            : Shader::Fallback().get();
            if (replacement) {
                if (!replacementValue.empty() &&
                    shader->GetTag(camera.replacementTag()) != replacementValue) {
                    continue;
                }
                // The cast is needed because a shader builds its programs on first use, which
                // changes it. The item keeps its own material.
                shader = const_cast<Shader*>(replacement);
            }
            Item item;
            item.mesh = mesh;
            item.subMesh = s;
            item.model = model;
            item.material = material;
            item.shader = shader;
            // Taken from the shader that will really draw, so a replacement also decides the
            // queue.
            item.queue = QueueOf(*shader);
            // Squared distance sorts the same as true distance and needs no square root.
            item.distance = (r->worldBounds().center - frame.cameraPosition).sqrLength();
            item.order = order++;
            items.push_back(item);
        }
    }
    // The target is bound and cleared once the renderers' callbacks have run: a callback may
    // render into textures of its own (a material's input made on first use) before this draws.
    device.BindRenderTarget(drawTarget->TargetHandle());
    SetViewportRect(device, drawRect);
    const float clear[4] = {camera.backgroundColor.r, camera.backgroundColor.g,
                            camera.backgroundColor.b, camera.backgroundColor.a};
    // A hooked camera clears colour and depth whatever its flags say, because a reused temporary
    // still holds an earlier image.
    if (camera.clearFlags == CameraClearFlags::SolidColor || !hooks.empty()) {
        device.Clear(true, true, clear);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        device.Clear(false, true, clear);
    }
    // Blending needs what lies behind to be there first, so of two transparent items at squared
    // distances 4 and 25 the one at 25 is drawn first. The stable sort keeps collection order for
    // ties, such as the sub-meshes of one renderer.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= kQueueTransparent) return a.distance > b.distance;
        return a.order < b.order;
    });
    for (const Item& item : items) {
        for (int p = 0; p < item.shader->passCount(); ++p) {
            DrawMeshPassWithShader(*item.mesh, item.subMesh, item.model, item.material,
                                   *item.shader, p, frame);
            ++g_drawCount;
        }
    }

    if (!hooks.empty()) {
        std::shared_ptr<RenderTexture> source = drawTarget;
        // Only when the viewport fills the target may the last hook write straight into it;
        // otherwise its output would cover more than the camera's part.
        const bool fullTarget = pixel.x == 0 && pixel.y == 0 &&
                                static_cast<int>(pixel.width) == target->width() &&
                                static_cast<int>(pixel.height) == target->height();
        // Each destination becomes the next source. Two hooks on a full target go temporary A,
        // temporary B, target; on a partial one they go A, B, C and then a copy into the target.
        for (std::size_t i = 0; i < hooks.size(); ++i) {
            const bool last = i + 1 == hooks.size();
            std::shared_ptr<RenderTexture> destination =
                last && fullTarget
                    ? target
                    : RenderTexture::GetTemporary(source->width(), source->height(), 0);
            hooks[i]->OnRenderImage(source, destination);
            // Released only after the hook has read it. A long chain can then swap between two
            // colour-only temporaries.
            RenderTexture::ReleaseTemporary(source);
            source = destination;
        }
        if (!fullTarget) {
            // Copy the finished image into the camera's part of its target.
            Graphics::BlitInto(source, target, pixel);
            RenderTexture::ReleaseTemporary(source);
        }
    }
    g_currentCamera = previous;
}

void RenderPipeline::RenderFrame() {
    g_drawCount = 0;
    // Each frame starts from opaque black (a screen has no transparency and no old frame).
    GpuDevice& device = GraphicsDevice::Current();
    std::shared_ptr<RenderTexture> screen = Graphics::ScreenTarget();
    device.BindRenderTarget(screen->TargetHandle());
    device.SetViewport(0, 0, screen->width(), screen->height());
    const float black[4] = {0, 0, 0, 1};
    device.Clear(true, true, black);
    for (Camera* camera : Camera::allCameras()) RenderCamera(*camera);
    if (g_uiSource) {
        profile::Zone zone("ui", "render");
        // The source may return null for a frame without UI.
        if (const UiDrawList* list = g_uiSource()) DrawUi(*list);
    }
    // Runs after all cameras, so temporaries released during this frame start ageing from 0.
    RenderTexture::TickTemporaryPool();
}

void RenderPipeline::Install() {
    // The static's initializer runs once, so repeated calls do not add a second hook that would
    // render every frame twice.
    static const bool installed = [] {
        RegisterRenderAssetLoaders();
        InstallUiBridge();
        World::AddGlobalHook(FramePhase::Rendering, [](World&) { RenderFrame(); });
        return true;
    }();
    (void)installed;
}

void RenderPipeline::SetUiSource(UiSource source) {
    g_uiSource = std::move(source);
}

long RenderPipeline::lastDrawCount() {
    return g_drawCount;
}

}  // namespace engine
