/*
 * Looks up a country's legal age and keeps the last one set in a single static, which the static
 * reset puts back to 0. A plain look-up leaves that stored age alone.
 */
#include "korvel/agegate/age_gate_utils.h"

#include "engine/core/static_reset.h"
#include "korvel/agegate/legal_age_table.h"
#include "korvel/agegate/region_utils.h"

namespace korvel {

namespace {

int& LocalAge() {
    static int age = 0;
    return age;
}

}  // namespace

KORVEL_STATIC_RESET(AgeGateUtilsState) {
    LocalAge() = 0;
}

int AgeGateUtils::LegalDrinkingAge(const std::string& countryCode) {
    return LookUpLegalAge(countryCode);
}

int AgeGateUtils::SetLegalDrinkingAgeFromRegion(const std::string& regionCode) {
    // An empty code is replaced before the look-up, so the region's own code decides the age.
    const std::string code = regionCode.empty() ? RegionUtils::CountryCode() : regionCode;
    LocalAge() = LegalDrinkingAge(code);
    return LocalAge();
}

int AgeGateUtils::LocalLegalDrinkingAge() {
    return LocalAge();
}

}  // namespace korvel
