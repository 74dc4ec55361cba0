/*
 * Maps deployment settings to the fields of AppAddresses through one table. Reading, writing and
 * the key list given to the loader all walk that table, so a new address needs a field and one row
 * here.
 */
#include "korvel/util/app_addresses.h"

#include <array>

namespace korvel {

namespace {

using platform::deploy::Key;
using platform::deploy::Kind;

struct Entry {
    Key key;
    // A pointer to member, so that one loop can read or write the field in any AppAddresses
    // object.
    std::string AppAddresses::*field;
};

const Entry kEntries[] = {
    {{"links", "brandSite", Kind::Link}, &AppAddresses::brandSite},
    {{"links", "brandSiteHost", Kind::Text}, &AppAddresses::brandSiteHost},
    {{"links", "retailerLocator", Kind::Link}, &AppAddresses::retailerLocator},
    {{"links", "retailerLocatorHost", Kind::Text}, &AppAddresses::retailerLocatorHost},
    {{"links", "couponSite", Kind::Link}, &AppAddresses::couponSite},
    {{"links", "couponDomain", Kind::Text}, &AppAddresses::couponDomain},
    {{"links", "contactSite", Kind::Link}, &AppAddresses::contactSite},
    {{"links", "socialNetworkName", Kind::Text}, &AppAddresses::socialNetworkName},
    {{"links", "socialNetworkPage", Kind::Link}, &AppAddresses::socialNetworkPage},
    {{"links", "instagramPage", Kind::Link}, &AppAddresses::instagramPage},
    {{"services", "ipEcho", Kind::Service}, &AppAddresses::ipEcho},
    {{"services", "geoIp", Kind::Service}, &AppAddresses::geoIp},
    {{"services", "formCollection", Kind::Service}, &AppAddresses::formCollection},
};

// The keys alone, in the same order, for the loader.
const std::array<Key, std::size(kEntries)> kKeys = [] {
    // Runs once during static initialisation; kEntries has to stay defined above it in this file.
    std::array<Key, std::size(kEntries)> keys{};
    for (std::size_t i = 0; i < std::size(kEntries); ++i) keys[i] = kEntries[i].key;
    return keys;
}();

// Joins section and name with a dot, as in "links.brandSite", the form Get and Set are called
// with.
std::string KeyName(const Key& key) {
    return std::string(key.section) + "." + std::string(key.name);
}

}  // namespace

// The span views a static array, so it stays valid after the call.
std::span<const Key> AppDeploymentKeys() {
    return kKeys;
}

AppAddresses AppAddresses::From(const platform::deploy::Deployment& deployment) {
    AppAddresses a;
    for (const Entry& e : kEntries) a.*(e.field) = deployment.Get(KeyName(e.key));
    return a;
}

AppAddresses AppAddresses::Current() {
    return From(platform::deploy::Current());
}

void AppAddresses::WriteTo(platform::deploy::Deployment& deployment) const {
    // Empty fields are written as well, replacing what the deployment held under those keys.
    for (const Entry& e : kEntries) deployment.Set(KeyName(e.key), this->*(e.field));
}

}  // namespace korvel
