#pragma once
// Installs modules in a test executable before its first test runs:
//   KORVEL_TEST_INSTALL([] { engine::InstallUi(); });
// korvel_test writes one such line for the libraries a test links; a test that needs more (types
// of its own loaded by name) adds its own. Installing twice is harmless.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace korvel::testing {

class InstallEnvironment : public ::testing::Environment {
  public:
    explicit InstallEnvironment(std::function<void()> install) : install_(std::move(install)) {}
    void SetUp() override { install_(); }

  private:
    std::function<void()> install_;
};

}  // namespace korvel::testing

#define KORVEL_TEST_INSTALL_CONCAT_INNER(a, b) a##b
#define KORVEL_TEST_INSTALL_CONCAT(a, b) KORVEL_TEST_INSTALL_CONCAT_INNER(a, b)
#define KORVEL_TEST_INSTALL(install)                                                  \
    [[maybe_unused]] static ::testing::Environment* const KORVEL_TEST_INSTALL_CONCAT( \
        korvelTestInstall, __COUNTER__) =                                             \
        ::testing::AddGlobalTestEnvironment(new ::korvel::testing::InstallEnvironment(install))
