/*
 * Exercises writing and reading whole files against a real folder. WriteFileAtomically goes
 * through a neighbour named like the target plus ".tmp", so a failure is provoked by occupying
 * that name, after which the old content must be intact. Reads are checked for binary bytes, for
 * sizes from empty to several chunks and for a file that reports no length.
 */
#include "engine/io/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
    // The message must name the path that failed, which is the temporary file and not the target.
    EXPECT_NE(error.find("data.json.tmp"), std::string::npos) << error;
}

TEST(AtomicFile, ReadWholeFileKeepsBinaryBytesAndReportsMissingFiles) {
    TempFolder folder;
    // The explicit length keeps the bytes behind the embedded zero; without it the string would
    // end after "a".
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(WriteFileAtomically(folder.path() / "bin", bytes));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(folder.path() / "bin", read));
    EXPECT_EQ(read, bytes);

    std::string error;
    EXPECT_FALSE(ReadWholeFile(folder.path() / "missing", read, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(AtomicFile, ReadWholeFileReadsEveryByteWhateverTheSize) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::size_t size;
    };
    for (const Case c : {Case{"empty", 0}, Case{"one byte", 1}, Case{"one chunk", 16384},
                         Case{"several chunks", 300001}}) {
        std::string bytes(c.size, '\0');
        // The pattern repeats every 251 bytes, which does not divide the chunk size 16384, so a
        // lost, doubled or swapped chunk shows as a mismatch.
        for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 31 % 251);
        const auto file = folder.path() / "data";
        ASSERT_TRUE(WriteFileAtomically(file, bytes)) << c.name;
        // Both outputs start with old content that the read must replace. This matters most for
        // the empty file, where a read that stores nothing would leave "stale" behind.
        std::string text = "stale";
        std::vector<std::uint8_t> raw{1, 2, 3};
        ASSERT_TRUE(ReadWholeFile(file, text)) << c.name;
        ASSERT_TRUE(ReadWholeFile(file, raw)) << c.name;
        EXPECT_EQ(text, bytes) << c.name;
        EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes) << c.name;
    }
    // A file whose length is not known beforehand (the kernel's files report none).
    std::string status;
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", status));
    EXPECT_NE(status.find("VmRSS"), std::string::npos);
}

}  // namespace
}  // namespace engine
