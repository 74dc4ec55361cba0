// Locale names (LC_ALL, LC_MESSAGES, LANG): arbitrary text. An accepted name has a lower-case
// language of 2 or 3 letters and a country of 2 upper-case letters or 3 digits, or none.
#include <cctype>

#include "platform/android/desktop_runtime.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool All(const std::string& s, bool (*ok)(unsigned char)) {
    for (unsigned char c : s)
        if (!ok(c)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const auto name = platform::android::ParseLocaleName(std::string(fuzz::Text(data, size)));
    if (!name) return 0;
    const auto lower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const auto& l = name->language;
    const auto& c = name->country;
    if (l.size() < 2 || l.size() > 3 || !All(l, lower)) __builtin_trap();
    if (!c.empty() && !(c.size() == 2 && All(c, upper)) && !(c.size() == 3 && All(c, digit)))
        __builtin_trap();
    return 0;
}
