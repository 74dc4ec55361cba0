#pragma once
// Callbacks the renderer makes on components, found by interface on the right object:
//   WillRenderObjectReceiver - on the components of a renderer's object, just before the
//                              renderer draws for a camera (once per draw per camera); the place to
//                              set material properties for this draw.
//   RenderImageReceiver      - on the components of a camera's object, after the camera drew:
//                              the rendered image (source) and where the result must go
//                              (destination), chained in component order.
#include <memory>

namespace engine {

class RenderTexture;
class Camera;

class WillRenderObjectReceiver {
  public:
    virtual ~WillRenderObjectReceiver() = default;
    // The renderer on this object is about to draw for Camera::current().
    virtual void OnWillRenderObject() = 0;
};

class RenderImageReceiver {
  public:
    virtual ~RenderImageReceiver() = default;
    // Post-render image hook: read `source`, write `destination` (e.g. with Graphics::Blit).
    virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                               const std::shared_ptr<RenderTexture>& destination) = 0;
};

}  // namespace engine
