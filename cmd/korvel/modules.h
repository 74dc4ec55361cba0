#pragma once
namespace korvel::cli {
// Installs every module of the executable (cmd/korvel/modules.cpp), before any sub-command runs.
void InstallModules();
}  // namespace korvel::cli
