#pragma once
// Desktop shell services: opening a URL in the desktop's handler and the device's unique id.
#include <filesystem>
#include <string>

namespace platform::android {

// Hands an http, https or mailto URL to the desktop's URL handler (xdg-open, by argument vector,
// never through a shell). Headless (desktop runtime setting) it is recorded as {"openUrl", url}.
// Anything else (another scheme, control characters, a leading '-') is refused with a log line.
// Returns true when the URL was handed on or recorded.
bool OpenUrl(const std::string& url);
// True for a URL OpenUrl accepts.
bool IsOpenableUrl(const std::string& url);

// The device's unique id: 32 lower-case hex digits made at random on first use and kept in
// `dataFolder` / "device_id"; a missing or damaged file is made anew. "" when the folder cannot
// be written (logged).
std::string DeviceUniqueIdentifier(const std::filesystem::path& dataFolder);

}  // namespace platform::android
