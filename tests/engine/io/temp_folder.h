/*
 * Gives tests a real folder on disk, plus plain stream helpers that bypass the engine's own file
 * code. The folder's path is made from process id, suite and test name, so parallel test processes
 * do not collide, but two objects in one test would share it.
 */
#pragma once
// A fresh folder per test under the test temp dir, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine::testing {

class TempFolder {
  public:
    TempFolder() {
        // This is null outside a running test, so create a TempFolder only in a test body or as a
        // fixture member.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            // Parameterized tests have slashes in their names, which would otherwise create nested
            // folders.
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("korvel-io-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so existence needs a check of its
    // own.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace engine::testing
