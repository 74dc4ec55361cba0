// Loading and checking the deployment settings file.
#include "platform/deploy/deployment.h"

#include <curl/curl.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"

namespace platform::deploy {

namespace {

// Turns a JSON settings file into a Deployment and keeps the one the process uses. Load reads the
// file and hands its text to Parse, which checks the declared keys and then flattens the sections
// into "section.name" strings. The first error ends the work, so a result holds either a
// deployment or an error. Current loads the default file on first use unless SetCurrent came
// earlier; both reach gCurrent under gCurrentMutex.
constexpr const char* kAnalyticsEndpoint = "services.analyticsEndpoint";
constexpr const char* kAnalyticsToken = "services.analyticsToken";
constexpr const char* kPushPort = "push.port";

const Key kPlatformKeys[] = {
    {"services", "analyticsEndpoint", Kind::Service, true},
    {"services", "analyticsToken", Kind::Text, true},
    {"push", "port", Kind::Port, true},
};

// Empty when `url` is an absolute URL with a host and one of `schemes`; else what is wrong.
std::string CheckUrl(const std::string& url, bool httpsOnly) {
    CURLU* handle = curl_url();
    if (!handle) return "could not be checked";
    std::string problem;
    // With no flags curl guesses no scheme, so text without one, such as "host/path", is refused
    // here.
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
        // Strings from curl_url_get belong to the caller; both start as null, which curl_free
        // accepts.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return problem;
}

std::string KeyName(const Key& key) {
    return std::string(key.section) + "." + std::string(key.name);
}

// Empty when the document's value for `key` is what the key declares; else the error.
std::string CheckKey(const nlohmann::json& doc, const Key& key, const std::string& origin) {
    const std::string where = origin + ": " + KeyName(key);
    // An absent section excuses an optional key, but a section that is present must be an object
    // even then.
    auto section = doc.find(key.section);
    if (section == doc.end() && key.optional) return "";
    if (section == doc.end() || !section->is_object())
        return origin + ": " + std::string(key.section) + ": expected an object";
    auto value = section->find(key.name);
    // A null counts as absent. Parse skips nulls too, so a null port leaves the default in place.
    if (value == section->end() || value->is_null()) return key.optional ? "" : where + ": missing";
    if (key.kind == Kind::Port) {
        // Fractions such as 80.0 are refused, and an unsigned value too big for long long turns
        // negative and fails the lower bound. Parse relies on this range when it converts the
        // port.
        if (!value->is_number_integer() || value->get<long long>() < 0 ||
            value->get<long long>() > 65535)
            return where + ": expected an integer from 0 to 65535";
        return "";
    }
    if (!value->is_string()) return where + ": expected a string";
    const std::string s = value->get<std::string>();
    // An optional empty string passes before the URL check, so a service can be switched off with
    // "".
    if (s.empty()) return key.optional ? "" : where + ": must not be empty";
    if (key.kind == Kind::Link || key.kind == Kind::Service) {
        const std::string problem = CheckUrl(s, key.kind == Kind::Service);
        if (!problem.empty()) return where + ": \"" + s + "\" " + problem;
    }
    return "";
}

std::mutex gCurrentMutex;
std::optional<Deployment> gCurrent;

}  // namespace

std::string Deployment::Get(std::string_view key) const {
    // The map's std::less<> lets find take a string_view without building a string.
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

// Tells a stored empty string from a missing key; Get returns "" for both.
bool Deployment::Has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Deployment::Set(std::string key, std::string value) {
    values_[std::move(key)] = std::move(value);
}

// "base//" and "/v1" give "base/v1". No slash is added, so `path` must bring its own.
std::string Deployment::Join(const std::string& base, const std::string& path) {
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b + path;
}

std::span<const Key> PlatformKeys() {
    return kPlatformKeys;
}

LoadResult Parse(const std::string& text, const std::string& origin, std::span<const Key> keys) {
    LoadResult result;
    // The false turns exceptions off: bad text yields a discarded value instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        result.error = origin + ": not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = origin + ": expected an object at the top level";
        return result;
    }
    // The caller's keys are checked first, so their errors are reported before the platform's.
    std::vector<Key> declared(keys.begin(), keys.end());
    declared.insert(declared.end(), std::begin(kPlatformKeys), std::end(kPlatformKeys));
    for (const Key& key : declared) {
        result.error = CheckKey(doc, key, origin);
        if (!result.error.empty()) return result;
    }

    Deployment d;
    for (const auto& [sectionName, section] : doc.items()) {
        // Undeclared sections and values are kept too, but must have the same shape: a boolean,
        // fraction or array anywhere is an error.
        if (!section.is_object()) {
            result.error = origin + ": " + sectionName + ": expected an object";
            return result;
        }
        for (const auto& [name, value] : section.items()) {
            const std::string key = sectionName + "." + name;
            if (value.is_string())
                d.Set(key, value.get<std::string>());
            else if (value.is_number_integer())
                d.Set(key, std::to_string(value.get<long long>()));
            else if (!value.is_null()) {
                result.error = origin + ": " + key + ": expected a string or an integer";
                return result;
            }
        }
    }
    d.analyticsEndpoint = d.Get(kAnalyticsEndpoint);
    d.analyticsToken = d.Get(kAnalyticsToken);
    // Without a stored port std::stoi would throw on ""; with one, CheckKey has already limited it
    // to 0 to 65535, so neither stoi nor the cast can overflow.
    if (d.Has(kPushPort)) d.pushPort = static_cast<std::uint16_t>(std::stoi(d.Get(kPushPort)));
    result.deployment = std::move(d);
    return result;
}

LoadResult Load(const std::string& path, std::span<const Key> keys) {
    std::string text;
    if (!engine::ReadWholeFile(path, text)) {
        LoadResult result;
        result.error = path + ": cannot be read";
        return result;
    }
    return Parse(text, path, keys);
}

std::string DefaultPath() {
    return (engine::Folders::ContentRoot() / "deployment.json").string();
}

const Deployment& Current() {
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) {
        LoadResult loaded = Load(DefaultPath());
        if (!loaded.ok()) engine::Log::Error("Deployment: " + loaded.error);
        // A failed load is stored as empty settings, so later calls neither read the file nor log
        // again.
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
