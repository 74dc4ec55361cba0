/*
 * Answers country questions from two sources: the platform's Locale class, and the plug-in object
 * shared with AndroidUtils for turning a code into a name. Each method catches failures itself,
 * because the fallback differs: the country code falls back to a fixed region, the others to an
 * empty result.
 */
#include "korvel/util/i18n_utils.h"

#include <exception>

#include "engine/core/log.h"
#include "korvel/util/android_utils.h"
#include "platform/android/classes.h"
#include "platform/android/interop.h"

namespace VemoraUtils {

namespace android = platform::android;

namespace {

void LogFailure(const char* operation, const std::exception& e) {
    engine::Log::Error(std::string("I18NUtils::") + operation + "(): " + e.what());
}

// The default locale object, or a null handle when the platform reports none.
android::JavaObject DefaultLocale() {
    return android::JavaClass(android::kLocaleClass).CallStatic<android::JavaObject>("getDefault");
}

}  // namespace

std::string I18NUtils::GetLocaleCountryCode() {
    try {
        android::JavaObject locale = DefaultLocale();
        // Only a missing locale or an exception gives the default; an empty country from an
        // existing locale is returned as it is.
        if (!locale) return defaultTwoLetterISORegionName;
        return locale.Call<std::string>("getCountry");
    } catch (const std::exception& e) {
        LogFailure("GetLocaleCountryCode", e);
        return defaultTwoLetterISORegionName;
    }
}

std::string I18NUtils::GetLocaleCountryName() {
    try {
        android::JavaObject locale = DefaultLocale();
        if (!locale) return "";
        return locale.Call<std::string>("getDisplayCountry");
    } catch (const std::exception& e) {
        LogFailure("GetLocaleCountryName", e);
        return "";
    }
}

std::string I18NUtils::GetCountryNameFromCode(const std::string& code) {
    // Outside the try block because GetVemoraUtils logs its own failures and then returns a null
    // handle.
    android::JavaObject plugin = AndroidUtils::GetVemoraUtils();
    if (!plugin) return "";
    try {
        return plugin.Call<std::string>("GetCountryFromIsoCode", {android::Value(code)});
    } catch (const std::exception& e) {
        LogFailure("GetCountryNameFromCode", e);
        return "";
    }
}

std::vector<std::string> I18NUtils::GetCountryCodes() {
    try {
        // A static method, so this works without a locale object or the plug-in.
        return android::JavaClass(android::kLocaleClass)
            .CallStatic<std::vector<std::string>>("getISOCountries");
    } catch (const std::exception& e) {
        LogFailure("GetCountryCodes", e);
        return {};
    }
}

}  // namespace VemoraUtils
