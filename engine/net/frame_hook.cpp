// Every World polls the main web session once per frame from the moment this library is loaded,
// so routines awaiting a request resume in any run (and in tests) without set-up code.
#include "engine/net/await.h"

namespace {
[[maybe_unused]] const bool kInstalled = (engine::net::InstallFrameHook(), true);
}  // namespace
