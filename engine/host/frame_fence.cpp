#include "engine/host/frame_fence.h"

#include <GLES3/gl3.h>

#include <cstdint>

namespace engine::host {
namespace {

// A bound that is never reached by a frame that draws: the wait ends when the driver signals.
constexpr GLuint64 kWaitNanoseconds = 10ull * 1000 * 1000 * 1000;

void WaitAndDelete(void* fence) {
    auto sync = static_cast<GLsync>(fence);
    // The flush bit makes sure the fence itself reaches the driver before the wait starts.
    glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
    glDeleteSync(sync);
}

}  // namespace

void FrameFence::EndFrame() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (inFlight_) WaitAndDelete(inFlight_);
    inFlight_ = fence;
}

void FrameFence::Drain() {
    if (inFlight_) WaitAndDelete(inFlight_);
    inFlight_ = nullptr;
}

}  // namespace engine::host
