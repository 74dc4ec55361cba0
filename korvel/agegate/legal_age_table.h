#pragma once
// The fixed table of legal drinking ages by two-letter country code. Codes are compared exactly
// (case-sensitive); any code not in the table gets kDefaultLegalAge.
#include <cstddef>
#include <span>
#include <string_view>

namespace korvel {

constexpr int kDefaultLegalAge = 21;

struct LegalAgeEntry {
    std::string_view code;
    int age;
};

// Every listed code with its age, grouped by age.
std::span<const LegalAgeEntry> LegalAgeTable();

// The age for a code from the table, kDefaultLegalAge for any other (empty, lower-case, unlisted).
int LookUpLegalAge(std::string_view countryCode);

}  // namespace korvel
