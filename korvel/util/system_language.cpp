/*
 * Turns the locale's language and country codes into an English language name. Name asks the Java
 * default locale for both codes and passes them to FromIsoCode, which handles Chinese by country
 * and looks up the rest in a table. A missing locale, a Java exception and an unlisted code all
 * end in "Unknown", so callers get a name in each case.
 */
#include "korvel/util/system_language.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/log.h"
#include "platform/android/desktop_runtime.h"
#include "platform/android/interop.h"

namespace korvel {

namespace android = platform::android;

std::string SystemLanguage::FromIsoCode(const std::string& language, const std::string& country) {
    // Several codes may share a name: "iw" and "in" are the old Java codes for Hebrew and
    // Indonesian, listed beside "he" and "id". TextLocalization builds resource paths from these
    // names, so changing one changes which document it opens.
    static const std::map<std::string, std::string> kNames = {
        {"af", "Afrikaans"},  {"ar", "Arabic"},        {"eu", "Basque"},
        {"be", "Belarusian"}, {"bg", "Bulgarian"},     {"ca", "Catalan"},
        {"cs", "Czech"},      {"da", "Danish"},        {"nl", "Dutch"},
        {"en", "English"},    {"et", "Estonian"},      {"fo", "Faroese"},
        {"fi", "Finnish"},    {"fr", "French"},        {"de", "German"},
        {"el", "Greek"},      {"he", "Hebrew"},        {"iw", "Hebrew"},
        {"hu", "Hungarian"},  {"is", "Icelandic"},     {"id", "Indonesian"},
        {"in", "Indonesian"}, {"it", "Italian"},       {"ja", "Japanese"},
        {"ko", "Korean"},     {"lv", "Latvian"},       {"lt", "Lithuanian"},
        {"nb", "Norwegian"},  {"no", "Norwegian"},     {"nn", "Norwegian"},
        {"pl", "Polish"},     {"pt", "Portuguese"},    {"ro", "Romanian"},
        {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"sk", "Slovak"},     {"sl", "Slovenian"},     {"es", "Spanish"},
        {"sv", "Swedish"},    {"th", "Thai"},          {"tr", "Turkish"},
        {"uk", "Ukrainian"},  {"vi", "Vietnamese"},
    };
    std::string code = language;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Chinese is not in the table because the country picks the script: ("zh", "HK") gives
    // ChineseTraditional, while ("zh", "") gives ChineseSimplified. The country is compared as it
    // stands, in upper case.
    if (code == "zh") {
        const bool traditional = country == "TW" || country == "HK" || country == "MO";
        return traditional ? "ChineseTraditional" : "ChineseSimplified";
    }
    auto it = kNames.find(code);
    return it == kNames.end() ? "Unknown" : it->second;
}

std::string SystemLanguage::Name() {
    try {
        android::JavaObject locale =
            android::JavaClass(android::kLocaleClass).CallStatic("getDefault").AsObject();
        // Tested before the calls below, which need an object.
        if (!locale) return "Unknown";
        return FromIsoCode(locale.Call<std::string>("getLanguage"),
                           locale.Call<std::string>("getCountry"));
    } catch (const android::JavaException& e) {
        engine::Log::Warning(std::string("SystemLanguage: the default locale cannot be read: ") +
                             e.what());
        return "Unknown";
    }
}

}  // namespace korvel
