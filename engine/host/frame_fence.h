#pragma once
// Back-pressure between the frame loop and the GL driver. Mesa's software renderer runs a frame's
// commands on its own threads after the main thread has moved on; without a wait, frames queue up
// in the driver (and its memory) faster than they are drawn. At the end of each frame a fence is
// set and the previous frame's fence is waited for: at most one frame is ever in flight.
namespace engine::host {

class FrameFence {
  public:
    FrameFence() = default;
    ~FrameFence() = default;  // the context may be gone at exit: Drain first while it lives
    FrameFence(const FrameFence&) = delete;
    FrameFence& operator=(const FrameFence&) = delete;

    // Marks the end of the frame just submitted and waits until the one before it is drawn.
    // Needs the frame's GL context current.
    void EndFrame();
    // Waits for every frame submitted (before reading pixels or tearing the context down).
    void Drain();

  private:
    void* inFlight_ = nullptr;  // the GLsync of the last frame submitted
};

}  // namespace engine::host
