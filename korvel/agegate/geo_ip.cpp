/*
 * Chains two frame routines on one component: GetGeoIpCR waits for GetIpCR to fetch and trim the
 * echoed address, puts that address into the geolocation URL, then scans the reply for the country
 * code. The IP routine reports a failure by handing its callback nullopt, while the country
 * routine logs or just ends without calling back. The JSON is searched as plain text and not
 * parsed into a tree. With no instance, the static entry points drop the callback unused.
 */
#include "korvel/agegate/geo_ip.h"

#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/text.h"
#include "engine/core/type_builder.h"
#include "engine/net/await.h"
#include "engine/scene/ref.h"
#include "engine/scene/world.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/json_parser.h"
#include "korvel/util/persistent_instance.h"

namespace korvel::Vemora {

namespace {

engine::Ref<GeoIp>& InstanceRef() {
    static engine::Ref<GeoIp> instance;
    return instance;
}
}  // namespace

// Empties the kept reference, so the next Instance() call goes through PersistentInstance with
// nothing stored.
KORVEL_STATIC_RESET(GeoIpState) {
    InstanceRef().reset();
}

KORVEL_REGISTER(GeoIp) {}

GeoIp* GeoIp::Instance() {
    return PersistentInstance(InstanceRef(), "GeoIp");
}

void GeoIp::GetExternalIp(IpCallback callback) {
    if (GeoIp* geoIp = Instance()) geoIp->StartRoutine(geoIp->GetIpCR(std::move(callback)));
}

void GeoIp::GetGeoIp(GeoIpCallback callback) {
    if (GeoIp* geoIp = Instance()) geoIp->StartRoutine(geoIp->GetGeoIpCR(std::move(callback)));
}

engine::Routine GeoIp::GetIpCR(IpCallback callback) {
    std::optional<std::string> address;
    const auto url = AppAddresses::Current().IpEchoAddress();
    {
        // The request lives only in this block, so it has ended before the callback runs; what the
        // callback needs is copied into address, declared outside.
        engine::net::ScopedRequest request(engine::net::Send(engine::net::Request::Get(url)));
        co_await engine::net::Done(request.handle());
        const engine::net::WebResult& result = request.handle().Result();
        if (result.networkError) {
            engine::Log::Error("GetGeoIp ERROR(ip):" + result.error);
        } else if (!result.body.empty()) {
            // A body of nothing but blanks trims to an engaged, empty string, not nullopt, which
            // is why GetGeoIpCR tests for both.
            address = engine::Trim(result.body);
        }
    }
    if (callback) callback(address);
}

engine::Routine GeoIp::GetGeoIpCR(GeoIpCallback callback) {
    // GetIpCR takes its callback by value, so the lambda gets copied; the shared pointer makes
    // each copy write to the one slot that is read below.
    auto address = std::make_shared<std::optional<std::string>>();
    IpCallback store = [address](const std::optional<std::string>& found) { *address = found; };
    // The callback is a named local: a lambda temporary inside the co_await expression is not
    // reliably kept alive across the suspension by every compiler.
    co_await GetIpCR(store);
    if (!address->has_value() || (*address)->empty()) {
        engine::Log::Error("GetGeoIp ERROR(ip): unkown error");
        co_return;
    }
    // The address comes from outside: it is sent as one encoded path segment so that it cannot
    // change the path or query of the geolocation request.
    const std::string url = AppAddresses::Current().GeoIpAddress(EncodePathSegment(**address));
    std::string body;
    {
        engine::net::ScopedRequest request(engine::net::Send(engine::net::Request::Get(url)));
        co_await engine::net::Done(request.handle());
        const engine::net::WebResult& result = request.handle().Result();
        if (result.networkError) {
            engine::Log::Error("GetGeoIp ERROR(geo):" + result.error);
            co_return;
        }
        // Copied out because the request ends with this block and the body is parsed after it.
        body = result.body;
    }
    if (body.empty()) co_return;
    // A record without the key still calls back, with ""; only an empty body, handled just above,
    // ends silently.
    const std::string countryCode = ExtractJSONStringValue(UnescapeJSON(body), "countryCode");
    if (callback) callback(countryCode);
}

// With {"countryCode":"DE"} the key is found at 2, so from is 2 + 11 + 1 = 14, the colon. The next
// quotes are at 15 and 18, and the 2 characters between them are returned.
std::string GeoIp::ExtractJSONStringValue(std::string_view json, std::string_view key) {
    const std::size_t p = json.find(key);
    if (p == std::string_view::npos || p == 0) return "";
    // The extra 1 steps over the key's own closing quote, which would otherwise be taken as the
    // opening quote of the value.
    const std::size_t from = p + key.size() + 1;
    if (from >= json.size()) return "";
    const std::size_t open = json.find('"', from);
    if (open == std::string_view::npos) return "";
    const std::size_t close = json.find('"', open + 1);
    if (close == std::string_view::npos) return "";
    return std::string(json.substr(open + 1, close - open - 1));
}

std::string GeoIp::UnescapeJSON(std::string_view text) {
    return JSONParser::UnescapeJSON(text);
}

std::string GeoIp::EncodePathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, a byte of 0x80 or more would be negative, and the shift below
        // would give a negative index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == ':';
        if (keep) {
            out.push_back(ch);
        } else {
            // The high four bits come first: '/' is 0x2F, so it becomes "%2F".
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace korvel::Vemora
