/*
 * Hands out small memory slots from shared 64 KiB blocks and takes them back through per-size free
 * lists. Allocate first reuses a freed slot of the size class, then carves the newest block, and
 * adds a block when the rest is too short. Free finds the class from the size alone, so it must be
 * given the size that was allocated. One mutex guards all classes, and sizes of zero or above
 * kLargest go to the global heap.
 */
#include "engine/scene/behaviour_pool.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_POOL_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_POOL_PLAIN_HEAP 1
#endif
#endif

namespace engine::behaviour_pool {

#ifndef KORVEL_POOL_PLAIN_HEAP
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kLargest = 1024;  // larger behaviours use the heap
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// Lives inside a freed slot's own memory, so the free list needs no storage of its own.
struct FreeSlot {
    FreeSlot* next;
};

struct SizeClass {
    FreeSlot* free = nullptr;
    std::byte* next = nullptr;  // the unused rest of the newest block
    std::byte* end = nullptr;
};

struct Pool {
    std::mutex mutex;
    std::array<SizeClass, kClasses> classes;
    std::vector<std::unique_ptr<std::byte[]>> blocks;  // kept for the process: slots are reused
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: behaviours may outlive static teardown
    return *pool;
}

// Rounds up to whole grains, counted from class 0. With a 16-byte grain, 40 bytes give (40 + 15) /
// 16 - 1 = 2, whose slots are 48 bytes. Size 0 would wrap around, so callers rule it out first.
std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

}  // namespace
#endif

void* Allocate(std::size_t size) {
#ifndef KORVEL_POOL_PLAIN_HEAP
    if (size > 0 && size <= kLargest) {
        Pool& pool = ThePool();
        const std::size_t c = ClassOf(size);
        const std::size_t slot = (c + 1) * kGrain;
        std::lock_guard lock(pool.mutex);
        SizeClass& sc = pool.classes[c];
        if (FreeSlot* f = sc.free) {
            sc.free = f->next;
            return f;
        }
        // A rest shorter than one slot is abandoned: 48-byte slots fill 65520 of 65536 bytes and
        // leave 16 unused.
        if (sc.next == nullptr || static_cast<std::size_t>(sc.end - sc.next) < slot) {
            pool.blocks.push_back(std::make_unique<std::byte[]>(kBlockBytes));
            sc.next = pool.blocks.back().get();
            sc.end = sc.next + kBlockBytes;
        }
        void* p = sc.next;
        sc.next += slot;
        return p;
    }
#endif
    return ::operator new(size);
}

void Free(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
#ifndef KORVEL_POOL_PLAIN_HEAP
    if (size > 0 && size <= kLargest) {
        Pool& pool = ThePool();
        std::lock_guard lock(pool.mutex);
        SizeClass& sc = pool.classes[ClassOf(size)];
        // The old head is read into the new link before the head is replaced, so the last slot
        // freed is the first reused.
        sc.free = new (p) FreeSlot{sc.free};
        return;
    }
#endif
    ::operator delete(p, size);
}

}  // namespace engine::behaviour_pool
