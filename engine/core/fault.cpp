/*
 * Counts calls per operation and decides which of them must report a failure. Each operation has a
 * slot of atomics, so call sites on different threads need no lock. FailNth arms a slot, Fail
 * numbers each call and compares it with the armed one, and Calls and Injected let a test read the
 * result.
 */
#include "engine/core/fault.h"

#include <array>
#include <atomic>

namespace engine::fault {
namespace {

struct Slot {
    std::atomic<std::int64_t> calls{0};
    std::atomic<std::int64_t> failAt{0};  // 0: disarmed
    std::atomic<bool> persistent{false};
    std::atomic<std::int64_t> injected{0};
};

// One slot per operation, indexed by the enum value; kCount therefore has to stay last in Op and
// is not itself a valid index.
std::array<Slot, static_cast<std::size_t>(Op::kCount)>& Slots() {
    static std::array<Slot, static_cast<std::size_t>(Op::kCount)> slots;
    return slots;
}

Slot& Of(Op op) {
    return Slots()[static_cast<std::size_t>(op)];
}

}  // namespace

const char* Name(Op op) {
    switch (op) {
        case Op::FileOpen:
            return "FileOpen";
        case Op::FileWrite:
            return "FileWrite";
        case Op::FileSync:
            return "FileSync";
        case Op::FileRename:
            return "FileRename";
        case Op::SqliteStep:
            return "SqliteStep";
        case Op::SqliteCommit:
            return "SqliteCommit";
        case Op::CurlPerform:
            return "CurlPerform";
        case Op::MediaRead:
            return "MediaRead";
        case Op::kCount:
            break;
    }
    return "?";
}

bool Fail(Op op) {
    Slot& slot = Of(op);
    // fetch_add returns the old count, so adding 1 gives a 1-based number unique to this call.
    // With failAt at 3, calls 1 and 2 pass and 3 fails; call 4 passes unless persistent is set.
    const std::int64_t call = slot.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::int64_t at = slot.failAt.load(std::memory_order_relaxed);
    if (at == 0) return false;
    const bool hit = call == at || (call > at && slot.persistent.load(std::memory_order_relaxed));
    if (hit) slot.injected.fetch_add(1, std::memory_order_relaxed);
    return hit;
}

void FailNth(Op op, std::int64_t n, bool persistent) {
    Slot& slot = Of(op);
    // Disarmed first and armed last, so the old target is not left armed while the count and the
    // flag change. The injected total is kept; only Reset clears it.
    slot.failAt.store(0);
    slot.calls.store(0);
    slot.persistent.store(persistent);
    slot.failAt.store(n);
}

std::int64_t Calls(Op op) {
    return Of(op).calls.load();
}

std::int64_t Injected(Op op) {
    return Of(op).injected.load();
}

void Reset() {
    for (Slot& slot : Slots()) {
        slot.failAt.store(0);
        slot.calls.store(0);
        slot.persistent.store(false);
        slot.injected.store(0);
    }
}

void Disarm() {
    for (Slot& slot : Slots()) slot.failAt.store(0);
}

}  // namespace engine::fault
