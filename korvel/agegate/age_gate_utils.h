#pragma once
// AgeGateUtils: the legal drinking age of a country (from the fixed table) and the age in force
// for the current run, LocalLegalDrinkingAge (0 until first set; cleared when a World is
// created). Main thread only.
#include <string>

namespace korvel {

class AgeGateUtils {
  public:
    // The age for the code from the table; 21 for an empty, lower-case or unlisted code.
    static int LegalDrinkingAge(const std::string& countryCode);
    // Sets LocalLegalDrinkingAge from the table and returns it; an empty code means a read of
    // RegionUtils::CountryCode().
    static int SetLegalDrinkingAgeFromRegion(const std::string& regionCode = "");
    // The age last set, 0 before any set.
    static int LocalLegalDrinkingAge();
};

}  // namespace korvel
