#pragma once
// The age gate module: the birth-date page, the legal-age table and region, the IP country look-up.
namespace korvel {
void InstallAgeGate();
}  // namespace korvel
