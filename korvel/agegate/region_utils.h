#pragma once
// RegionUtils: the user's country as a two-letter code, for the whole process. The first read
// takes the device locale's country and starts the IP look-up; the look-up's answer, when it comes,
// replaces the cached code. A read that finds the code empty (a locale without a country) starts
// another look-up. The cache is cleared when a World is created. Main thread only.
#include <functional>
#include <optional>
#include <string>

namespace korvel {

class RegionUtils {
  public:
    // Starts a country look-up that later calls back with the code it found (not on failure).
    using LookUp = std::function<void(std::function<void(const std::string&)> callback)>;

    // The cached code; when it is unset or empty, first fills it from the device locale and
    // starts the look-up (the read does not wait for it).
    static std::string CountryCode();
    // Replaces the cached code.
    static void SetCountryCode(std::string code);
    // The look-up's completion: replaces the cached code unless `countryCode` is empty.
    static void GetGeoIpCallback(const std::string& countryCode);

    // The look-up started by CountryCode (GeoIp::GetGeoIp unless replaced; a World's creation
    // restores it). Tests replace it to answer without a network.
    static void SetLookUp(LookUp lookUp);
    // The locale query used by CountryCode (I18NUtils::GetLocaleCountryCode unless replaced).
    static void SetLocaleCountry(std::function<std::string()> localeCountry);

  private:
    friend struct RegionUtilsStatics;
    static std::optional<std::string> _countryCode;
};

}  // namespace korvel
