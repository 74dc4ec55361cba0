// The desktop runtime: the Android classes the app calls, served from the desktop.
#include "platform/android/desktop_runtime.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "platform/android/countries.h"
#include "platform/android/interop.h"
#include "platform/android/shell.h"
#include "platform/android/spawn.h"

namespace platform::android {

namespace {

// State shared by every class served here: the objects hold little themselves and reach the
// configuration, the call record, the volume and the country table through R().
struct RuntimeState {
    DesktopConfig config;
    std::vector<RecordedCall> recorded;
    std::unique_ptr<CountryTable> countries;
    int musicVolume = 10;
    JavaObject activity;

    // Loads the table on first use, so installing the runtime reads no file. A table that came out
    // empty is kept too, which limits a bad file to one error line per install.
    const CountryTable& Countries() {
        if (!countries)
            countries = std::make_unique<CountryTable>(CountryTable::Load(config.isoCodesFolder));
        return *countries;
    }
};

// Function-local static, built on first use. Code that asks R() at call time sees the
// configuration of the latest install, even from an object created before it.
RuntimeState& R() {
    static RuntimeState state;
    return state;
}

// Being noreturn, it can end a Call method that has no value left to return.
[[noreturn]] void NoMethod(const std::string& cls, const std::string& method) {
    throw JavaException("java.lang.NoSuchMethodError: " + cls + "." + method);
}

class LocaleObject : public Object {
  public:
    LocaleObject(std::string language, std::string country)
        : language_(std::move(language)), country_(std::move(country)) {}
    std::string ClassName() const override { return kLocaleClass; }
    Value Call(const std::string& method, const Args& args) override {
        // The argument count is checked before the name, so an unknown method called with
        // arguments reports the count rather than the name.
        ExpectArgs(method, args, 0);
        if (method == "getCountry") return country_;
        if (method == "getLanguage") return language_;
        // The name comes from the country table whatever the language is, and is "" for an empty
        // or unknown country.
        if (method == "getDisplayCountry") return R().Countries().NameOf(country_);
        // Language "de" with country "DE" gives "de_DE"; without a country it gives just "de",
        // with no trailing underscore.
        if (method == "toString") return country_.empty() ? language_ : language_ + "_" + country_;
        NoMethod(ClassName(), method);
    }

  private:
    std::string language_, country_;
};

class FileObject : public Object {
  public:
    explicit FileObject(std::string path) : path_(std::move(path)) {}
    std::string ClassName() const override { return "java.io.File"; }
    Value Call(const std::string& method, const Args& args) override {
        ExpectArgs(method, args, 0);
        if (method == "getAbsolutePath" || method == "getPath") return path_;
        NoMethod(ClassName(), method);
    }

  private:
    std::string path_;
};

class VibratorObject : public Object {
  public:
    std::string ClassName() const override { return "android.os.Vibrator"; }
    Value Call(const std::string& method, const Args& args) override {
        if (method == "vibrate") {
            ExpectArgs(method, args, 1);
            // AsLong also takes a boxed int, so callers may pass either width; 125 is recorded as
            // "125".
            Record("vibrate", std::to_string(args[0].AsLong()));
            return {};
        }
        if (method == "hasVibrator") return false;
        NoMethod(ClassName(), method);
    }
};

class ActivityObject : public Object {
  public:
    std::string ClassName() const override { return kPlayerActivityClass; }
    Value Call(const std::string& method, const Args& args) override {
        if (method == "getPackageName") {
            ExpectArgs(method, args, 0);
            return R().config.packageName;
        }
        if (method == "moveTaskToBack") {
            ExpectArgs(method, args, 1);
            const bool nonRoot = args[0].AsBool();
            Record("moveTaskToBack", nonRoot ? "true" : "false");
            // The record above is made in both modes; only the window action depends on headless
            // and on a callback being set. The result is true either way.
            if (!R().config.headless && R().config.minimizeWindow) R().config.minimizeWindow();
            return true;
        }
        if (method == "getSystemService") {
            ExpectArgs(method, args, 1);
            if (args[0].AsString() == "vibrator")
                return JavaObject(std::make_shared<VibratorObject>());
            // Any other service name gives a null value, which AsObject reads as a null object, so
            // the caller has to test the handle before calling on it.
            return {};
        }
        NoMethod(ClassName(), method);
    }
};

// The volume lives in RuntimeState, not here, so all utility objects read and set the same one. An
// instance keeps only the activity it was handed.
class UtilityObject : public Object {
  public:
    std::string ClassName() const override { return kUtilityClass; }
    Value Call(const std::string& method, const Args& args) override {
        RuntimeState& r = R();
        if (method == "SetHostActivity") {
            ExpectArgs(method, args, 1);
            // A null argument is accepted: it becomes a null handle, whose class name is "", and
            // that is what gets recorded.
            host_ = args[0].AsObject();
            Record("SetHostActivity", host_.ClassName());
            return {};
        }
        if (method == "GetExternalFilesDirs") {
            ExpectArgs(method, args, 0);
            // Without a data folder the result is an empty array, not null, so callers must check
            // its size before taking the first entry.
            if (r.config.dataFolder.empty()) return std::vector<std::string>{};
            auto dir = r.config.dataFolder / "external";
            // The error_code overload keeps a filesystem failure from leaving this call as a C++
            // exception that is not a JavaException.
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            return std::vector<std::string>{dir.string()};
        }
        if (method == "PlaySystemClickSound") {
            ExpectArgs(method, args, 0);
            Record("playSystemClickSound", "");
            return {};
        }
        if (method == "GetMusicMaxVolume") {
            ExpectArgs(method, args, 0);
            return static_cast<std::int32_t>(r.config.musicMaxVolume);
        }
        if (method == "GetMusicVolume") {
            ExpectArgs(method, args, 0);
            return static_cast<std::int32_t>(r.musicVolume);
        }
        if (method == "SetMusicVolume") {
            ExpectArgs(method, args, 1);
            const int v = args[0].AsInt();
            // Clamps to 0..musicMaxVolume and records the clamped value: with a maximum of 15, a
            // request for 20 stores and records 15, and -3 stores 0.
            r.musicVolume = v < 0 ? 0 : (v > r.config.musicMaxVolume ? r.config.musicMaxVolume : v);
            Record("setMusicVolume", std::to_string(r.musicVolume));
            return {};
        }
        if (method == "CreateUrlShareIntent") {
            ExpectArgs(method, args, 1);
            const std::string url = args[0].AsString();
            // The check comes before Record, so a refused link leaves a warning but no record, and
            // nothing is started for it.
            if (!IsOpenableUrl(url)) {
                engine::Log::Warning("Share: refused \"" + url +
                                     "\" (not an http, https or mailto link)");
                return {};
            }
            Record("shareUrl", url);
            if (!r.config.headless) SpawnDetached({"xdg-email", "--body", url});
            return {};
        }
        if (method == "GetCountryFromIsoCode") {
            ExpectArgs(method, args, 1);
            return r.Countries().NameOf(args[0].AsString());
        }
        NoMethod(ClassName(), method);
    }

  private:
    JavaObject host_;
};

// Picks one source and stays with it. A configured locale wins even when it is the empty string,
// which gives nullopt without looking at the environment. Otherwise the first variable that is set
// and not empty decides: with LC_ALL="" and LANG="de_DE.UTF-8" the result is de/DE. A malformed
// LC_ALL is not skipped in favour of LANG.
std::optional<LocaleName> DefaultLocale() {
    const DesktopConfig& c = R().config;
    std::string source;
    std::string text;
    if (c.locale) {
        source = "setting";
        text = *c.locale;
    } else {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            if (v && *v) {
                source = var;
                text = v;
                break;
            }
        }
    }
    if (text.empty()) return std::nullopt;
    auto parsed = ParseLocaleName(text);
    // "C", "POSIX" and names such as "C.UTF-8" are valid settings that carry no country, so they
    // give nullopt without a warning.
    if (!parsed && text != "C" && text != "POSIX" && text.rfind("C.", 0) != 0)
        engine::Log::Warning("Locale: ignoring malformed " + source + " \"" + text + "\"");
    return parsed;
}

// The loop variable is unsigned char because the ctype predicates are undefined for negative
// values. An empty string passes, so callers test the length first.
bool AllOf(const std::string& s, int (*pred)(int)) {
    for (unsigned char c : s)
        if (!pred(c)) return false;
    return true;
}

}  // namespace

// Strips from the right, then splits: "de_DE.UTF-8@euro" loses "@euro", then ".UTF-8", and "de_DE"
// becomes de/DE. "es-419" also works, as es/419.
std::optional<LocaleName> ParseLocaleName(const std::string& text) {
    std::string t = text;
    if (auto at = t.find('@'); at != std::string::npos) t.resize(at);
    if (auto dot = t.find('.'); dot != std::string::npos) t.resize(dot);
    if (t.empty() || t == "C" || t == "POSIX") return std::nullopt;
    std::string language = t, country;
    // Splits at the first separator only, so "zh_Hans_CN" leaves "Hans_CN" as the country, which
    // fails the length tests below. "de_" leaves an empty country, which is accepted.
    if (auto sep = t.find_first_of("_-"); sep != std::string::npos) {
        language = t.substr(0, sep);
        country = t.substr(sep + 1);
    }
    if (language.size() < 2 || language.size() > 3 || !AllOf(language, std::isalpha))
        return std::nullopt;
    const bool letters = country.size() == 2 && AllOf(country, std::isalpha);
    const bool digits = country.size() == 3 && AllOf(country, std::isdigit);
    if (!country.empty() && !letters && !digits) return std::nullopt;
    LocaleName out;
    for (char ch : language)
        out.language += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char ch : country)
        out.country += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// Has to run before the app uses these classes by name. Calling it again starts afresh: new
// configuration, empty record, and a new activity that compares unequal to handles on the earlier
// one.
void InstallDesktopRuntime(DesktopConfig config) {
    RuntimeState& r = R();
    r.config = std::move(config);
    // Dropping the table makes the next lookup read from the new isoCodesFolder.
    r.countries.reset();
    r.recorded.clear();
    r.musicVolume = r.config.musicVolume;
    r.activity = JavaObject(std::make_shared<ActivityObject>());

    ClassDef locale;
    // Folds letter case but does not check the form, unlike ParseLocaleName, so an empty language
    // is fine: ("", "de") gives an object that can be asked for the display name of DE. A null
    // argument reads as "".
    locale.construct = [](const Args& args) -> std::shared_ptr<Object> {
        if (args.empty() || args.size() > 2)
            throw JavaException("java.lang.NoSuchMethodError: Locale takes 1 or 2 arguments");
        std::string language = args[0].AsString(),
                    country = args.size() > 1 ? args[1].AsString() : "";
        for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::make_shared<LocaleObject>(language, country);
    };
    locale.staticMethods["getDefault"] = [](const Args& args) -> Value {
        ExpectArgs("getDefault", args, 0);
        auto name = DefaultLocale();
        // No usable locale gives a null value, not an object with empty fields.
        if (!name) return {};
        return JavaObject(std::make_shared<LocaleObject>(name->language, name->country));
    };
    locale.staticMethods["getISOCountries"] = [](const Args& args) -> Value {
        ExpectArgs("getISOCountries", args, 0);
        return R().Countries().Codes();
    };
    Runtime::RegisterClass(kLocaleClass, std::move(locale));

    ClassDef environment;
    environment.staticMethods["getExternalStorageDirectory"] = [](const Args& args) -> Value {
        ExpectArgs("getExternalStorageDirectory", args, 0);
        std::string path = R().config.externalStorage.string();
        // Falls back to $HOME and then to "/", so the path is not empty when it reaches
        // absolute(), which resolves a relative setting against the working directory.
        if (path.empty()) {
            const char* home = std::getenv("HOME");
            path = home && *home ? home : "/";
        }
        return JavaObject(std::make_shared<FileObject>(std::filesystem::absolute(path).string()));
    };
    Runtime::RegisterClass(kEnvironmentClass, std::move(environment));

    ClassDef player;
    // The field is a function evaluated at each read, so it yields the activity currently in R().
    // This class gets no constructor, so JavaObject::New on its name gives a null object.
    player.staticFields[kCurrentActivityField] = [] { return Value(R().activity); };
    Runtime::RegisterClass(kPlayerActivityClass, std::move(player));

    ClassDef utility;
    utility.construct = [](const Args& args) -> std::shared_ptr<Object> {
        ExpectArgs("VemoraUtils", args, 0);
        return std::make_shared<UtilityObject>();
    };
    Runtime::RegisterClass(kUtilityClass, std::move(utility));
}

// Refers to the live state: a later install changes what a kept reference shows.
const DesktopConfig& DesktopSettings() {
    return R().config;
}

// Returns a copy, which stays intact when ClearRecorded or a new install empties the list.
std::vector<RecordedCall> Recorded() {
    return R().recorded;
}

void ClearRecorded() {
    R().recorded.clear();
}

void Record(std::string what, std::string detail) {
    R().recorded.push_back({std::move(what), std::move(detail)});
}

bool HasUserAuthorizedPermission(const std::string& permission) {
    if (permission == kCameraPermission) return R().config.cameraAllowed;
    return true;
}

}  // namespace platform::android
