#pragma once
// Process-wide state (singletons, stacks, caches) registers a reset here; every reset runs when a
// World is created, so each test and scenario starts clean. Resets are registered by the modules'
// Install functions (engine/core/install.h), never from static initialisers.
#include <functional>

namespace engine {

class StaticReset {
  public:
    // Adds a reset function; returns an id for Unregister.
    static int Register(std::function<void()> reset);
    static void Unregister(int id);
    // Runs every registered reset in registration order (World's constructor calls this).
    static void RunAll();
};

}  // namespace engine

#define KORVEL_CONCAT_INNER(a, b) a##b
#define KORVEL_CONCAT(a, b) KORVEL_CONCAT_INNER(a, b)
// Defines a named reset of this file's process-wide state; its library's module registers it with
// KORVEL_INSTALL(Name) (engine/core/install.h). Use it at namespace scope, outside any anonymous
// namespace (the body may use the file's anonymous-namespace state), e.g.
//   KORVEL_STATIC_RESET(PageNavigation) { Nav() = Navigation{}; }
#define KORVEL_STATIC_RESET(Name)                                   \
    static void KorvelStaticReset_##Name();                         \
    void KorvelInstall_##Name();                                    \
    void KorvelInstall_##Name() {                                   \
        ::engine::StaticReset::Register(&KorvelStaticReset_##Name); \
    }                                                               \
    static void KorvelStaticReset_##Name()
