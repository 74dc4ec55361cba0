#pragma once
// Process-wide state (singletons, stacks, caches) registers a reset here; every reset runs when a
// World is created, so each test and scenario starts clean.
#include <functional>

namespace engine {

class StaticReset {
public:
    // Adds a reset function; returns an id for Unregister. Safe to call during static init.
    static int Register(std::function<void()> reset);
    static void Unregister(int id);
    // Runs every registered reset in registration order (World's constructor calls this).
    static void RunAll();
};

}  // namespace engine

#define KORVEL_CONCAT_INNER(a, b) a##b
#define KORVEL_CONCAT(a, b) KORVEL_CONCAT_INNER(a, b)
// Registers `fn` (a callable) as a static reset at program start, e.g.
//   KORVEL_STATIC_RESET([] { PageManager::ResetStatics(); });
#define KORVEL_STATIC_RESET(fn) \
    [[maybe_unused]] static const int KORVEL_CONCAT(korvelStaticReset, __COUNTER__) = \
        ::engine::StaticReset::Register(fn)
