// Retry delays of the analytics sender.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/analytics/analytics.h"

namespace platform::analytics {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

// The low bit is set on a drawn seed so that it cannot be zero.
Backoff::Backoff(std::uint64_t seed) : state_(seed ? seed : std::random_device{}() | 1ULL) {}

// The count is clamped at both ends: 0 or less is treated as the first failure, and from the fifth
// failure on the delay stays at 300 s.
std::chrono::milliseconds Backoff::BaseDelay(int failures) {
    static constexpr int kSeconds[] = {1, 8, 32, 128, 300};
    if (failures < 1) failures = 1;
    const int index = failures > 5 ? 4 : failures - 1;
    return std::chrono::seconds(kSeconds[index]);
}

std::chrono::milliseconds Backoff::Delay(int failures) {
    const auto base = BaseDelay(failures);
    // The top 53 bits fit a double exactly, so unit stays below 1. For failure 2 the base is 8000
    // ms, and a unit of 0.5 adds 8000 * 0.2 * 0.5 = 800, giving 8800 ms.
    const double unit = static_cast<double>(SplitMix(state_) >> 11) * 0x1.0p-53;  // [0, 1)
    return base + std::chrono::milliseconds(
                      static_cast<long long>(static_cast<double>(base.count()) * kJitter * unit));
}

// Tries plain digits first, then the date form. A date in the past gives a zero wait, while
// nullopt leaves the caller with its own delay.
std::optional<std::chrono::milliseconds> ParseRetryAfter(
    const std::string& value, std::chrono::system_clock::time_point now) {
    std::string v = value;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(v.begin());
    if (v.empty()) return std::nullopt;
    auto cap = [](std::chrono::milliseconds d) {
        const std::chrono::milliseconds max = Backoff::kMaxRetryAfter;
        return d > max ? max : d;
    };
    if (v.find_first_not_of("0123456789") == std::string::npos) {
        // Ten or more digits go straight to the cap, because stoll throws on a number too large
        // for it. A shorter value such as "7200" is also cut to 3600 s.
        if (v.size() > 9) return cap(std::chrono::milliseconds::max());
        return cap(std::chrono::seconds(std::stoll(v)));
    }
    // HTTP date, IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
    std::tm tm{};
    // Three characters and the terminating zero, matching the %3s widths below.
    char weekday[4] = {}, month[4] = {}, zone[4] = {};
    if (std::sscanf(v.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &tm.tm_mday, month,
                    &tm.tm_year, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, zone) != 8)
        return std::nullopt;
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Stays -1 for an unknown month name, which the range check rejects.
    tm.tm_mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string(month) == kMonths[i]) tm.tm_mon = i;
    if (tm.tm_mon < 0 || std::string(zone) != "GMT" || tm.tm_mday < 1 || tm.tm_mday > 31 ||
        tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_year < 1970)
        return std::nullopt;
    tm.tm_year -= 1900;
    // timegm reads the fields as UTC; mktime would shift the date by the device's local offset.
    const std::time_t when = timegm(&tm);
    // Compared in whole seconds first: a date centuries ahead does not fit the clock's
    // nanosecond count, and any date past the cap waits the cap.
    const std::time_t nowSeconds = std::chrono::system_clock::to_time_t(now);
    if (when <= nowSeconds) return std::chrono::milliseconds(0);
    if (when - nowSeconds > Backoff::kMaxRetryAfter.count()) return cap(Backoff::kMaxRetryAfter);
    const auto at = std::chrono::system_clock::from_time_t(when);
    if (at <= now) return std::chrono::milliseconds(0);
    return cap(std::chrono::duration_cast<std::chrono::milliseconds>(at - now));
}

}  // namespace platform::analytics
