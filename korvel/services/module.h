#pragma once
// The services module: analytics, e-mail capture and push messages.
namespace korvel {
void InstallServices();
}  // namespace korvel
