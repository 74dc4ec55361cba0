#include "engine/core/load_gate.h"

#include <condition_variable>
#include <mutex>

namespace engine::load_gate {
namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable idle;
    int urgent = 0;
};

// Never destroyed: a background thread may still wait on it while the process exits.
Gate& G() {
    static Gate* gate = new Gate;
    return *gate;
}

}  // namespace

Urgent::Urgent() {
    std::lock_guard lock(G().mutex);
    ++G().urgent;
}

Urgent::~Urgent() {
    Gate& g = G();
    std::lock_guard lock(g.mutex);
    if (--g.urgent == 0) g.idle.notify_all();
}

void WaitForUrgent() {
    Gate& g = G();
    std::unique_lock lock(g.mutex);
    g.idle.wait(lock, [&g] { return g.urgent == 0; });
}

}  // namespace engine::load_gate
