#pragma once
// Deployment settings: the outside addresses and local ports of one installation, read from one
// JSON file (content/deployment.json unless the command line names another). The file is an
// object of sections, each an object of named values (strings, or integers for ports); a value is
// addressed by key "section.name". Each layer declares the keys it reads (Key) and they are
// checked at load: services must be https, links http or https, and the error names the key at
// fault. The platform's own services (analytics, push) are read here; the app declares its keys
// itself and reads them by key.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::deploy {

// What a declared key's value must be.
enum class Kind {
    Link,     // an absolute http or https URL with a host (opened in the browser)
    Service,  // an absolute https URL with a host (called by the app)
    Text,     // any text
    Port,     // an integer from 0 to 65535
};

// One declared key: "section.name", what it holds, and whether it may be missing or empty.
struct Key {
    std::string_view section;
    std::string_view name;
    Kind kind;
    bool optional = false;
};

class Deployment {
  public:
    // The platform services' settings, filled at load from "services.analyticsEndpoint",
    // "services.analyticsToken" and "push.port".
    std::string analyticsEndpoint;   // empty: events stay queued
    std::string analyticsToken;      // project token sent with each batch; never logged
    std::uint16_t pushPort = 47800;  // loopback port of the desktop push endpoint (0: any free)

    // The value of `key` ("section.name"), "" when the settings hold none. Integers read as
    // their decimal text.
    std::string Get(std::string_view key) const;
    // True when the settings hold a value for `key`.
    bool Has(std::string_view key) const;
    // Sets the value of `key` (settings made in code: tests and tools).
    void Set(std::string key, std::string value);

    // base without a trailing '/' followed by path.
    static std::string Join(const std::string& base, const std::string& path);

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The keys the platform reads itself (analytics endpoint and token, push port); always checked.
std::span<const Key> PlatformKeys();

// The result of loading: the settings, or an error naming the file and the key at fault.
struct LoadResult {
    std::optional<Deployment> deployment;
    std::string error;
    bool ok() const { return deployment.has_value(); }
};

// Reads and validates a deployment file against PlatformKeys() and `keys`.
LoadResult Load(const std::string& path, std::span<const Key> keys = {});
// Parses and validates deployment JSON text (`origin` names the source in errors).
LoadResult Parse(const std::string& text, const std::string& origin = "deployment",
                 std::span<const Key> keys = {});
// The shipped file: "deployment.json" in the content root (engine::Folders::ContentRoot()).
std::string DefaultPath();

// The deployment the running app uses (set once at start-up; defaults to the shipped file's
// values when it loads, or to empty settings otherwise).
const Deployment& Current();
void SetCurrent(Deployment deployment);

}  // namespace platform::deploy
