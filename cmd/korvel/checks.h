#pragma once
// Value checks for sub-command options whose refusals read well: "--frames: must be at least 1,
// got 0" (CLI11's own print the largest double in full).
#include <CLI/CLI.hpp>
#include <string>

namespace korvel::cli {

// A whole number >= `minimum`.
CLI::Validator WholeNumberAtLeast(long long minimum);
// A number > 0.
CLI::Validator PositiveSeconds();
// A number in [low, high].
CLI::Validator NumberBetween(double low, double high);

}  // namespace korvel::cli
