#pragma once
// Memory for behaviours: one run of blocks per size, carved in creation order and reused after
// deletion, so that behaviours of a type sit side by side and the per-frame walks over them read
// memory in order instead of hopping between scattered heap allocations. Thread-safe. Under the
// address sanitizer it hands out plain heap memory, so that use after free is still caught.
#include <cstddef>

namespace engine::behaviour_pool {

// `size` bytes aligned for any ordinary type; throws std::bad_alloc like operator new.
void* Allocate(std::size_t size);
// Returns memory from Allocate(size) (the same size).
void Free(void* p, std::size_t size) noexcept;

}  // namespace engine::behaviour_pool
