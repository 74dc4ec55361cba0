#pragma once
// I18NUtils: the device locale's country through the "java.util.Locale" class of the Android
// interop, and country names through the maker's plug-in. Each call takes its own handle on the
// locale object and lets it go when the call ends. A failed call on the Android side is logged
// and gives the call's empty value, so nothing throws into the frame loop. Main thread only.
#include <string>
#include <vector>

namespace VemoraUtils {

class I18NUtils {
  public:
    // The country given when the platform reports no default locale.
    static constexpr const char* defaultTwoLetterISORegionName = "US";

    // The default locale's country code ("" for a locale without a country); "US" when there is
    // no default locale or the call fails.
    static std::string GetLocaleCountryCode();
    // The default locale's country display name; "" when there is no default locale.
    static std::string GetLocaleCountryName();
    // The country name for an ISO country code, from the plug-in; "" without the plug-in.
    static std::string GetCountryNameFromCode(const std::string& code);
    // Every ISO two-letter country code the platform knows (empty when the call fails).
    static std::vector<std::string> GetCountryCodes();
};

}  // namespace VemoraUtils
