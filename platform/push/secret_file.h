#pragma once
// A per-install secret kept in a file only its owner can read or write (mode 0600).
#include <filesystem>
#include <string>

namespace platform::push {

// Random lower-case hex text of `bytes` random bytes (from the system's generator).
std::string RandomHex(std::size_t bytes);

// Reads the secret at `path`, or makes one (64 hex digits) when the file is missing or does not
// hold one. A file readable by others is narrowed to 0600 (and logged); a symbolic link or a
// file of another owner is refused. "" and `error` when the folder cannot be written.
std::string ReadOrCreateSecret(const std::filesystem::path& path, std::string& error);

// Writes `text` to `path` with mode 0600 atomically (temporary file, then rename).
bool WriteOwnerOnly(const std::filesystem::path& path, const std::string& text, std::string& error);

// Equal texts, compared in time that does not depend on where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace platform::push
