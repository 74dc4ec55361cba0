/*
 * Keeps one process-wide country code that is filled at once from the locale and overwritten later
 * by the IP look-up. Both sources are replaceable function objects in function-local statics, and
 * CountryCode calls whichever are set at that moment.
 */
#include "korvel/agegate/region_utils.h"

#include <utility>

#include "engine/core/static_reset.h"
#include "korvel/agegate/geo_ip.h"
#include "korvel/util/i18n_utils.h"

namespace korvel {

namespace {

RegionUtils::LookUp DefaultLookUp() {
    return [](std::function<void(const std::string&)> callback) {
        Vemora::GeoIp::GetGeoIp(std::move(callback));
    };
}

std::function<std::string()> DefaultLocaleCountry() {
    return [] { return VemoraUtils::I18NUtils::GetLocaleCountryCode(); };
}

RegionUtils::LookUp& CurrentLookUp() {
    static RegionUtils::LookUp lookUp = DefaultLookUp();
    return lookUp;
}

std::function<std::string()>& CurrentLocaleCountry() {
    static std::function<std::string()> localeCountry = DefaultLocaleCountry();
    return localeCountry;
}

}  // namespace

std::optional<std::string> RegionUtils::_countryCode;

// A friend of RegionUtils, so that the reset can reach the private cache; it also undoes SetLookUp
// and SetLocaleCountry.
struct RegionUtilsStatics {
    static void Reset() {
        RegionUtils::_countryCode.reset();
        CurrentLookUp() = DefaultLookUp();
        CurrentLocaleCountry() = DefaultLocaleCountry();
    }
};

KORVEL_STATIC_RESET(RegionUtilsState) {
    RegionUtilsStatics::Reset();
}
std::string RegionUtils::CountryCode() {
    if (_countryCode && !_countryCode->empty()) return *_countryCode;
    // Stored before the look-up starts, so a look-up that answers during the call below overwrites
    // the locale's code and its answer is what this read returns. An unset locale query counts as
    // "".
    _countryCode = CurrentLocaleCountry() ? CurrentLocaleCountry()() : std::string();
    if (CurrentLookUp()) CurrentLookUp()(&RegionUtils::GetGeoIpCallback);
    return *_countryCode;
}

void RegionUtils::SetCountryCode(std::string code) {
    _countryCode = std::move(code);
}

void RegionUtils::GetGeoIpCallback(const std::string& countryCode) {
    // An empty answer leaves the locale's code in place.
    if (!countryCode.empty()) _countryCode = countryCode;
}

void RegionUtils::SetLookUp(LookUp lookUp) {
    CurrentLookUp() = std::move(lookUp);
}

void RegionUtils::SetLocaleCountry(std::function<std::string()> localeCountry) {
    CurrentLocaleCountry() = std::move(localeCountry);
}

}  // namespace korvel
