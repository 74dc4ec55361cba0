#pragma once
// The web module: every World polls the main web session once per frame, so routines awaiting a
// request resume.
namespace engine {
void InstallNet();
}  // namespace engine
