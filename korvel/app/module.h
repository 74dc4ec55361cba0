#pragma once
// The app shell module: the page framework, the pages and popups, the scan overlay and start-up.
namespace korvel {
void InstallApp();
}  // namespace korvel
