#pragma once
// The device's system language as the engine's English name for it ("English", "French",
// "ChineseSimplified", ...), from the default locale of the Android interop (on desktop the
// runtime reads it from the environment). "Unknown" when there is no locale or its language has
// no name here.
#include <string>

namespace korvel {

class SystemLanguage {
  public:
    // The name for the current default locale.
    static std::string Name();
    // The name for an ISO 639 language code and an optional country ("zh", "TW"); "Unknown" when
    // the code is not in the table.
    static std::string FromIsoCode(const std::string& language, const std::string& country = "");
};

}  // namespace korvel
