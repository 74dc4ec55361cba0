#pragma once
// The rendering host of `korvel run` / `korvel demo`: its command-line options (--size,
// --screenshot-at, --backend) and starting it before the World of the run.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/host.h"

namespace korvel::cli {

// Adds --size WxH, --screenshot-at SECONDS:FILE (repeatable) and --backend to `sub`.
void AddRunHostOptions(CLI::App* sub);
// Starts the host the options ask for: a window when a display exists and --headless was not
// given (or `openWindow`: the app run without a sub-command), else headless EGL. Null after
// printing a clear message when no backend can start (the caller exits with code 1) or the options
// are malformed (`badInput` set: code 2).
// `size` (WIDTHxHEIGHT), when given, takes the place of --size: a scripted run names its own.
std::unique_ptr<engine::host::Host> StartRunHost(bool& badInput, bool openWindow = false,
                                                 const std::string& size = {});
// Starts the slow part of that host on a worker thread (the headless renderer's display), to
// overlap the scene's loading; StartRunHost then waits for it.
void PrepareRunHost(bool openWindow = false);

}  // namespace korvel::cli
