#pragma once
// Module installation. Every library that registers something has one entry point, declared in
// its folder's module.h and defined in module.cpp, that installs its component types, static
// resets and frame hooks, after the modules it builds on. The korvel executable calls them all
// from cmd/korvel/modules.cpp; tests call the ones they link. Nothing registers itself from a
// static initialiser, so a library linked but never installed contributes nothing.
//
//   // engine/ui/module.cpp
//   void InstallUi() {
//       if (KORVEL_ALREADY_INSTALLED()) return;   // installing twice is harmless
//       InstallScene();                           // what this module builds on
//       KORVEL_INSTALL(Button);                   // a type:  KORVEL_REGISTER(Button) in button.cpp
//       KORVEL_INSTALL(EventSystems);             // a reset: KORVEL_STATIC_RESET(EventSystems)
//       KORVEL_INSTALL(CanvasHooks);              // a step:  KORVEL_INSTALL_STEP(CanvasHooks)
//   }
// The named part is found by the linker in the same namespace, so the module file needs no
// header of the part: a part missing from the library is a link error.
#include <utility>

#include "engine/core/static_reset.h"
#include "engine/core/type_registry.h"

// Defines a named installation step of this file (frame hooks, asset loaders): code its module
// runs once. At namespace scope, outside any anonymous namespace.
#define KORVEL_INSTALL_STEP(Name) \
    void KorvelInstall_##Name();  \
    void KorvelInstall_##Name()

// Runs the part `Name` (a KORVEL_REGISTER type, a KORVEL_STATIC_RESET or a KORVEL_INSTALL_STEP)
// defined in the calling function's namespace.
#define KORVEL_INSTALL(Name)         \
    do {                             \
        void KorvelInstall_##Name(); \
        KorvelInstall_##Name();      \
    } while (false)

// True from the second call of the enclosing Install function on.
#define KORVEL_ALREADY_INSTALLED()                   \
    [] {                                             \
        static bool korvelInstalled = false;         \
        return std::exchange(korvelInstalled, true); \
    }()
