#pragma once
// Helpers shared by the fuzz targets: a silent log, and a scratch file for parsers that read
// from a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Drops every log sink once, so a fuzz run is not dominated by printing refusals.
void QuietLog();
// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
// Writes `bytes` to this process's scratch file `name` (under $TMPDIR) and returns its path.
std::string WriteScratch(const std::string& name, std::string_view bytes);
// A folder only this process uses (made on first call).
std::string ScratchFolder();

}  // namespace fuzz
