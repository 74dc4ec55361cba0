// Loading and checking the deployment settings file.
#include "platform/deploy/deployment.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/folders.h"

namespace platform::deploy {

namespace {

enum class Kind { Link, Service, OptionalService, Text, OptionalText };

struct Key {
    const char* section;
    const char* name;
    Kind kind;
    std::string Deployment::*field;
};

const Key kKeys[] = {
    {"links", "brandSite", Kind::Link, &Deployment::brandSite},
    {"links", "brandSiteHost", Kind::Text, &Deployment::brandSiteHost},
    {"links", "retailerLocator", Kind::Link, &Deployment::retailerLocator},
    {"links", "retailerLocatorHost", Kind::Text, &Deployment::retailerLocatorHost},
    {"links", "couponSite", Kind::Link, &Deployment::couponSite},
    {"links", "couponDomain", Kind::Text, &Deployment::couponDomain},
    {"links", "contactSite", Kind::Link, &Deployment::contactSite},
    {"links", "socialNetworkName", Kind::Text, &Deployment::socialNetworkName},
    {"links", "socialNetworkPage", Kind::Link, &Deployment::socialNetworkPage},
    {"links", "instagramPage", Kind::Link, &Deployment::instagramPage},
    {"services", "ipEcho", Kind::Service, &Deployment::ipEcho},
    {"services", "geoIp", Kind::Service, &Deployment::geoIp},
    {"services", "formCollection", Kind::Service, &Deployment::formCollection},
    {"services", "analyticsEndpoint", Kind::OptionalService, &Deployment::analyticsEndpoint},
    {"services", "analyticsToken", Kind::OptionalText, &Deployment::analyticsToken},
};

// Empty when `url` is an absolute URL with a host and one of `schemes`; else what is wrong.
std::string CheckUrl(const std::string& url, bool httpsOnly) {
    CURLU* handle = curl_url();
    if (!handle) return "could not be checked";
    std::string problem;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        problem = "is not a valid absolute URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
        const std::string s = scheme ? scheme : "";
        if (curl_url_get(handle, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
            problem = "has no host";
        else if (httpsOnly && s != "https")
            problem = "must use https";
        else if (!httpsOnly && s != "https" && s != "http")
            problem = "must use http or https";
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return problem;
}

// The optional "logBroadcast" section: {"enabled": bool, "address": "a.b.c.d", "port": n}.
std::string ParseLogBroadcast(const nlohmann::json& section, const std::string& origin, Deployment& d) {
    if (!section.is_object()) return origin + ": logBroadcast: expected an object";
    if (auto enabled = section.find("enabled"); enabled != section.end()) {
        if (!enabled->is_boolean()) return origin + ": logBroadcast.enabled: expected true or false";
        d.logBroadcastEnabled = enabled->get<bool>();
    }
    if (auto address = section.find("address"); address != section.end()) {
        in_addr parsed{};
        if (!address->is_string() || inet_pton(AF_INET, address->get<std::string>().c_str(), &parsed) != 1)
            return origin + ": logBroadcast.address: expected a dotted IPv4 address";
        d.logBroadcastAddress = address->get<std::string>();
    }
    if (auto port = section.find("port"); port != section.end()) {
        if (!port->is_number_integer() || port->get<long long>() < 1 || port->get<long long>() > 65535)
            return origin + ": logBroadcast.port: expected an integer from 1 to 65535";
        d.logBroadcastPort = static_cast<std::uint16_t>(port->get<long long>());
    }
    return {};
}

std::mutex gCurrentMutex;
std::optional<Deployment> gCurrent;

}  // namespace

std::string Deployment::Join(const std::string& base, const std::string& path) {
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b + path;
}

LoadResult Parse(const std::string& text, const std::string& origin) {
    LoadResult result;
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        result.error = origin + ": not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = origin + ": expected an object at the top level";
        return result;
    }
    Deployment d;
    for (const Key& key : kKeys) {
        const std::string where = origin + ": " + key.section + "." + key.name;
        const bool optional = key.kind == Kind::OptionalService || key.kind == Kind::OptionalText;
        auto section = doc.find(key.section);
        if (section == doc.end() || !section->is_object()) {
            result.error = origin + ": " + key.section + ": expected an object";
            return result;
        }
        auto value = section->find(key.name);
        if (value == section->end() || value->is_null()) {
            if (optional) continue;
            result.error = where + ": missing";
            return result;
        }
        if (!value->is_string()) {
            result.error = where + ": expected a string";
            return result;
        }
        std::string s = value->get<std::string>();
        if (s.empty()) {
            if (optional) continue;
            result.error = where + ": must not be empty";
            return result;
        }
        if (key.kind == Kind::Link || key.kind == Kind::Service || key.kind == Kind::OptionalService) {
            std::string problem = CheckUrl(s, key.kind != Kind::Link);
            if (!problem.empty()) {
                result.error = where + ": \"" + s + "\" " + problem;
                return result;
            }
        }
        d.*(key.field) = std::move(s);
    }
    if (auto push = doc.find("push"); push != doc.end()) {
        if (!push->is_object()) {
            result.error = origin + ": push: expected an object";
            return result;
        }
        if (auto port = push->find("port"); port != push->end()) {
            if (!port->is_number_integer() || port->get<long long>() < 0 ||
                port->get<long long>() > 65535) {
                result.error = origin + ": push.port: expected an integer from 0 to 65535";
                return result;
            }
            d.pushPort = static_cast<std::uint16_t>(port->get<long long>());
        }
    }
    if (auto broadcast = doc.find("logBroadcast"); broadcast != doc.end()) {
        if (std::string error = ParseLogBroadcast(*broadcast, origin, d); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    result.deployment = std::move(d);
    return result;
}

LoadResult Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadResult result;
        result.error = path + ": cannot be read";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

std::string DefaultPath() { return (engine::Folders::ContentRoot() / "deployment.json").string(); }

const Deployment& Current() {
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) {
        LoadResult loaded = Load(DefaultPath());
        if (!loaded.ok()) engine::Log::Error("Deployment: " + loaded.error);
        gCurrent = loaded.ok() ? std::move(*loaded.deployment) : Deployment{};
    }
    return *gCurrent;
}

void SetCurrent(Deployment deployment) {
    std::lock_guard lock(gCurrentMutex);
    if (gCurrent)
        *gCurrent = std::move(deployment);  // same object: references from Current() stay valid
    else
        gCurrent = std::move(deployment);
}

}  // namespace platform::deploy
