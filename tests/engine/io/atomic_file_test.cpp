#include "engine/io/atomic_file.h"

#include <gtest/gtest.h>

#include "tests/engine/io/temp_folder.h"

namespace engine {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const auto file = folder.path() / "data.json";
    WriteFile(file, "old content that is longer than the new one");
    ASSERT_TRUE(WriteFileAtomically(file, "new"));
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data.json.tmp"));
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    TempFolder folder;
    const auto file = folder.path() / "data.json";
    WriteFile(file, "old");
    // The temporary file cannot be created where a folder of that name stands.
    std::filesystem::create_directory(folder.path() / "data.json.tmp");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(file, "new", &error));
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_NE(error.find("data.json.tmp"), std::string::npos) << error;
}

TEST(AtomicFile, ReadWholeFileKeepsBinaryBytesAndReportsMissingFiles) {
    TempFolder folder;
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(WriteFileAtomically(folder.path() / "bin", bytes));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(folder.path() / "bin", read));
    EXPECT_EQ(read, bytes);

    std::string error;
    EXPECT_FALSE(ReadWholeFile(folder.path() / "missing", read, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
