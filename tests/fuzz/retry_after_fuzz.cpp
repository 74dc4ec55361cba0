// Retry-After values: arbitrary header text at a fixed moment. A readable value is a wait
// between zero and the one-hour cap.
#include <chrono>

#include "platform/analytics/analytics.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const auto now =
        std::chrono::system_clock::time_point(std::chrono::seconds(1798761600));  // 2027
    const auto wait =
        platform::analytics::ParseRetryAfter(std::string(fuzz::Text(data, size)), now);
    if (wait && (wait->count() < 0 || *wait > platform::analytics::Backoff::kMaxRetryAfter))
        __builtin_trap();
    return 0;
}
