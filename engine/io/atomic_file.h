#pragma once
// Crash-safe file replacement: a reader sees either the old content or the new, never a mix.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Replaces `path` with `data`: writes a temporary file in the same folder, flushes it to disk,
// renames it over `path` and flushes the folder. On failure the old file is untouched, the
// temporary file is removed and `error` (when given) says what failed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::string* error = nullptr);

// Reads a whole file. False (and `error`) when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out,
                   std::string* error = nullptr);
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error = nullptr);

}  // namespace engine
