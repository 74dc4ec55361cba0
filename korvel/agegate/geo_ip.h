#pragma once
// GeoIp: the user's country from the device's public IP address, in two HTTPS requests one after
// the other: the IP-echo service gives the address, the geolocation service turns it into a JSON
// record holding "countryCode". Addresses come from the deployment settings. The component exists
// only to own the frame routines; it lives on its own persistent object "GeoIp", made on first
// use. Failures are logged and end the look-up without calling back. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"

namespace korvel::Vemora {

class GeoIp : public engine::Behaviour {
    KORVEL_TYPE(GeoIp, engine::Behaviour);

    GeoIp() = default;

    // Receives the external IP address (nullopt when none was found).
    using IpCallback = std::function<void(const std::optional<std::string>& address)>;
    // Receives the country code ("" when the record has no "countryCode").
    using GeoIpCallback = std::function<void(const std::string& countryCode)>;

    // The single component; made with its persistent object "GeoIp" on first use. Null without a
    // World.
    static GeoIp* Instance();
    // Starts the IP routine; returns at once.
    static void GetExternalIp(IpCallback callback);
    // Starts the country routine; returns at once. The callback is not called on failure.
    static void GetGeoIp(GeoIpCallback callback);

  private:
    friend struct GeoIpTestAccess;

    engine::Routine GetIpCR(IpCallback callback);
    engine::Routine GetGeoIpCR(GeoIpCallback callback);

    // The text between the quotes that follow the first occurrence of key, or "" (also when the
    // key is at position 0, missing, or no quoted text follows).
    static std::string ExtractJSONStringValue(std::string_view json, std::string_view key);
    // The JSON escapes undone, as JSONParser::UnescapeJSON does.
    static std::string UnescapeJSON(std::string_view text);
    // The address as one path segment: unreserved characters and ':' kept, the rest %XX.
    static std::string EncodePathSegment(std::string_view text);
};

}  // namespace korvel::Vemora
