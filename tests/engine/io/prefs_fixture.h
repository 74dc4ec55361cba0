#pragma once
// Points the persistent data folder at a fresh folder for each test.
#include <gtest/gtest.h>

#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "tests/engine/io/temp_folder.h"

namespace engine::testing {

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { Folders::SetPersistentDataPath(folder_.path()); }
    void TearDown() override { Folders::SetPersistentDataPath(folder_.path() / "after"); }
    std::filesystem::path File() const { return folder_.path() / Prefs::kFileName; }
    TempFolder folder_;
};

}  // namespace engine::testing
