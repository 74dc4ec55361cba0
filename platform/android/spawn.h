#pragma once
// Starting a desktop helper program by argument vector (no shell), without waiting for it.
#include <string>
#include <vector>

namespace platform::android {

// Starts argv[0] (looked up in PATH) with the given arguments; reaps it in the background.
// False (logged) when it cannot be started.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace platform::android
