#pragma once
// Tests that need the headless renderer (EGL on Mesa) skip where it cannot start, unless the
// environment sets KORVEL_REQUIRE_GPU=1 (the test presets CI runs do): there a missing renderer
// fails the test instead of hiding it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace korvel::testing {

// True when KORVEL_REQUIRE_GPU is set to 1.
inline bool GpuRequired() {
    const char* v = std::getenv("KORVEL_REQUIRE_GPU");
    return v && std::string_view(v) == "1";
}

}  // namespace korvel::testing

// Ends the current test (from a test body or SetUp) because the headless renderer is missing:
// a failure when KORVEL_REQUIRE_GPU=1, a skip otherwise. `why` is streamed into the message.
#define KORVEL_NO_GPU(why)                                                             \
    do {                                                                               \
        if (::korvel::testing::GpuRequired())                                          \
            FAIL() << "headless EGL is not available (KORVEL_REQUIRE_GPU=1): " << why; \
        GTEST_SKIP() << "headless EGL is not available: " << why;                      \
    } while (false)
