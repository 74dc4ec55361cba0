// Value checks of sub-command options (see checks.h).
#include "cmd/korvel/checks.h"

#include <cmath>
#include <cstdio>

namespace korvel::cli {
namespace {

// %g drops trailing zeros and keeps six significant digits, so the range 0.001 to 600.0 reads
// "0.001..600"; std::to_string would print 600.000000.
std::string Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The whole text read as a finite number; false for anything else.
bool ReadNumber(const std::string& text, double& out) {
    // std::stod throws both for text without a number and for one out of range; either becomes
    // false.
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // The length test refuses trailing text: "3s" uses 1 of 2 characters. The finite test is
        // needed because stod accepts "inf" and "nan".
        return used == text.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// Keeps the value short in messages: a 300-digit argument is cut.
std::string Quoted(const std::string& text) {
    return "\"" + (text.size() > 24 ? text.substr(0, 24) + "..." : text) + "\"";
}

}  // namespace

CLI::Validator WholeNumberAtLeast(long long minimum) {
    return CLI::Validator(
        [minimum](std::string& text) -> std::string {
            try {
                std::size_t used = 0;
                const long long v = std::stoll(text, &used);
                // An empty string tells CLI11 that the value is accepted. "2.5" is refused because
                // stoll stops at the dot, having used 1 of 3 characters; text that makes stoll
                // throw falls through to the same message.
                if (used == text.size() && v >= minimum) return {};
            } catch (...) {
            }
            return "must be a whole number of at least " + std::to_string(minimum) + ", got " +
                   Quoted(text);
        },
        "INT>=" + std::to_string(minimum));
}

CLI::Validator PositiveSeconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double v = 0;
            if (ReadNumber(text, v) && v > 0) return {};
            return "must be a number of seconds above 0, got " + Quoted(text);
        },
        "SECONDS>0");
}

CLI::Validator NumberBetween(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double v = 0;
            // Both bounds are allowed values.
            if (ReadNumber(text, v) && v >= low && v <= high) return {};
            return "must be a number from " + Short(low) + " to " + Short(high) + ", got " +
                   Quoted(text);
        },
        Short(low) + ".." + Short(high));
}

}  // namespace korvel::cli
