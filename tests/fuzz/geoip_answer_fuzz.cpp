// GeoIP answers: arbitrary text as the IP-echo body (which becomes one path segment of the next
// request) and as the geolocation record (from which "countryCode" is taken).
#include "korvel/agegate/geo_ip.h"
#include "tests/fuzz/fuzz_support.h"

namespace korvel::Vemora {

struct GeoIpTestAccess {
    static std::string Extract(std::string_view json, std::string_view key) {
        return GeoIp::ExtractJSONStringValue(json, key);
    }
    static std::string Unescape(std::string_view text) { return GeoIp::UnescapeJSON(text); }
    static std::string Encode(std::string_view text) { return GeoIp::EncodePathSegment(text); }
};

}  // namespace korvel::Vemora

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsSafeSegment(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == ':')
            continue;
        if (c != '%' || i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return false;
        i += 2;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    using Access = korvel::Vemora::GeoIpTestAccess;
    const auto text = fuzz::Text(data, size);
    if (!IsSafeSegment(Access::Encode(text))) __builtin_trap();
    const std::string code = Access::Extract(Access::Unescape(text), "countryCode");
    if (code.find('"') != std::string::npos) __builtin_trap();
    return 0;
}
