/*
 * Backs the fuzz targets with a log emptied of sinks and a per-process folder of input files. Each
 * write replaces the file's former bytes, so one input leaves none for the next.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace fuzz {

void QuietLog() {
    static const bool once = [] {
        engine::Log::ClearSinks();
        return true;
    }();
    (void)once;
}

std::string ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR means /tmp; the process id keeps fuzzers running side by side
        // apart.
        auto path = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                    ("korvel-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::string WriteScratch(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzz
