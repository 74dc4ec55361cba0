#include "platform/android/desktop_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/core/log.h"
#include "platform/android/countries.h"
#include "platform/android/interop.h"
#include "platform/android/shell.h"

namespace {

using namespace platform::android;

std::filesystem::path FreshFolder() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("korvel-android-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class DesktopRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = FreshFolder();
        Install({});
    }
    void TearDown() override {
        Runtime::Clear();
        std::filesystem::remove_all(folder);
    }
    void Install(DesktopConfig config) {
        config.dataFolder = folder;
        InstallDesktopRuntime(std::move(config));
    }
    static JavaObject Activity() {
        return JavaClass(kPlayerActivityClass).GetStatic(kCurrentActivityField).AsObject();
    }
    std::filesystem::path folder;
};

struct LocaleCase {
    const char* name;
    const char* text;
    bool valid;
    const char* language;
    const char* country;
};

class LocaleNameTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNameTest, ParsesPosixLocaleNames) {
    const LocaleCase& c = GetParam();
    auto got = ParseLocaleName(c.text);
    ASSERT_EQ(got.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(got->language, c.language);
        EXPECT_EQ(got->country, c.country);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocaleNameTest,
    ::testing::Values(LocaleCase{"LanguageCountryCodeset", "en_US.UTF-8", true, "en", "US"},
                      LocaleCase{"Modifier", "de_DE@euro", true, "de", "DE"},
                      LocaleCase{"LanguageOnly", "fr", true, "fr", ""},
                      LocaleCase{"NumericRegion", "es_419", true, "es", "419"},
                      LocaleCase{"Hyphen", "pt-br", true, "pt", "BR"},
                      LocaleCase{"ThreeLetterLanguage", "fil_PH", true, "fil", "PH"},
                      LocaleCase{"C", "C", false, "", ""},
                      LocaleCase{"CUtf8", "C.UTF-8", false, "", ""},
                      LocaleCase{"Posix", "POSIX", false, "", ""},
                      LocaleCase{"Empty", "", false, "", ""},
                      LocaleCase{"LongLanguage", "english_US", false, "", ""},
                      LocaleCase{"LongCountry", "en_USA", false, "", ""},
                      LocaleCase{"DigitInLanguage", "e1_US", false, "", ""},
                      LocaleCase{"Symbol", "en_U$", false, "", ""},
                      LocaleCase{"Injection", "en_US;rm -rf", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopRuntimeTest, DefaultLocaleFromSettingOrEnvironment) {
    DesktopConfig c;
    c.locale = "pt_BR.UTF-8";
    Install(c);
    JavaObject locale = JavaClass(kLocaleClass).CallStatic<JavaObject>("getDefault");
    ASSERT_TRUE(locale);
    EXPECT_EQ(locale.Call<std::string>("getCountry"), "BR");
    EXPECT_EQ(locale.Call<std::string>("getLanguage"), "pt");
    EXPECT_EQ(locale.Call<std::string>("getDisplayCountry"), "Brazil");

    c.locale = "it";
    Install(c);
    locale = JavaClass(kLocaleClass).CallStatic<JavaObject>("getDefault");
    ASSERT_TRUE(locale);
    EXPECT_EQ(locale.Call<std::string>("getCountry"), "") << "a language without a country";
    EXPECT_EQ(locale.Call<std::string>("getDisplayCountry"), "");

    c.locale = "xx_!!";
    Install(c);
    engine::ScopedLogCapture log;
    EXPECT_TRUE(JavaClass(kLocaleClass).CallStatic("getDefault").IsNull());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "malformed"), 1u);

    Install({});
    const char* saved[3];
    const char* vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(vars[i]);
        if (saved[i]) keep[i] = saved[i];
        unsetenv(vars[i]);
    }
    setenv("LANG", "en_CA.UTF-8", 1);
    locale = JavaClass(kLocaleClass).CallStatic<JavaObject>("getDefault");
    ASSERT_TRUE(locale);
    EXPECT_EQ(locale.Call<std::string>("getCountry"), "CA");
    setenv("LC_ALL", "de_AT", 1);
    EXPECT_EQ(JavaClass(kLocaleClass)
                  .CallStatic<JavaObject>("getDefault")
                  .Call<std::string>("getCountry"),
              "AT")
        << "LC_ALL wins over LANG";
    unsetenv("LC_ALL");
    unsetenv("LANG");
    EXPECT_TRUE(JavaClass(kLocaleClass).CallStatic("getDefault").IsNull());
    for (int i = 0; i < 3; ++i)
        if (saved[i]) setenv(vars[i], keep[i].c_str(), 1);
}

TEST_F(DesktopRuntimeTest, CountryCodesAndNamesComeFromIsoCodes) {
    auto codes = JavaClass(kLocaleClass).CallStatic<std::vector<std::string>>("getISOCountries");
    EXPECT_GT(codes.size(), 240u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), "US") != codes.end());
    JavaObject utils = JavaObject::New(kUtilityClass);
    ASSERT_TRUE(utils);
    EXPECT_EQ(utils.Call<std::string>("GetCountryFromIsoCode", {"ca"}), "Canada");
    EXPECT_EQ(utils.Call<std::string>("GetCountryFromIsoCode", {"TW"}), "Taiwan");
    EXPECT_EQ(utils.Call<std::string>("GetCountryFromIsoCode", {"ZZ"}), "");
    EXPECT_EQ(utils.Call<std::string>("GetCountryFromIsoCode", {""}), "");
}

TEST_F(DesktopRuntimeTest, MissingIsoCodesGiveEmptyNamesAndOneErrorLine) {
    engine::ScopedLogCapture log;
    CountryTable table = CountryTable::Load(folder / "nowhere");
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.NameOf("US"), "");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Country names"), 1u);
    std::ofstream(folder / "iso_3166-1.json") << "{\"3166-1\": 5}";
    EXPECT_TRUE(CountryTable::Load(folder).empty());
}

TEST_F(DesktopRuntimeTest, ActivityPackageNameMoveToBackAndVibrator) {
    int minimised = 0;
    DesktopConfig c;
    c.packageName = "org.example.wine";
    c.minimizeWindow = [&] { ++minimised; };
    Install(c);
    JavaObject activity = Activity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity.Call<std::string>("getPackageName"), "org.example.wine");
    activity.Call("moveTaskToBack", {true});
    EXPECT_EQ(minimised, 0) << "headless: recorded only";
    JavaObject vibrator = activity.Call<JavaObject>("getSystemService", {"vibrator"});
    ASSERT_TRUE(vibrator);
    vibrator.Call("vibrate", {std::int64_t{125}});
    EXPECT_TRUE(activity.Call("getSystemService", {"camera"}).IsNull());
    EXPECT_EQ(Recorded(),
              (std::vector<RecordedCall>{{"moveTaskToBack", "true"}, {"vibrate", "125"}}));

    c.headless = false;
    Install(c);
    Activity().Call("moveTaskToBack", {true});
    EXPECT_EQ(minimised, 1) << "with a window the window is minimised";
}

TEST_F(DesktopRuntimeTest, UtilityClassVolumesFoldersClickAndShare) {
    JavaObject utils = JavaObject::New(kUtilityClass);
    utils.Call("SetHostActivity", {Activity()});
    EXPECT_EQ(utils.Call<std::int32_t>("GetMusicMaxVolume"), 15);
    utils.Call("SetMusicVolume", {std::int32_t{8}});
    EXPECT_EQ(utils.Call<std::int32_t>("GetMusicVolume"), 8);
    utils.Call("SetMusicVolume", {std::int32_t{99}});
    EXPECT_EQ(utils.Call<std::int32_t>("GetMusicVolume"), 15);
    auto dirs = utils.Call<std::vector<std::string>>("GetExternalFilesDirs");
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dirs[0]));
    utils.Call("PlaySystemClickSound");
    ClearRecorded();
    utils.Call("CreateUrlShareIntent", {"https://www.brand.example/download"});
    engine::ScopedLogCapture log;
    utils.Call("CreateUrlShareIntent", {"javascript:alert(1)"});
    EXPECT_EQ(Recorded(),
              (std::vector<RecordedCall>{{"shareUrl", "https://www.brand.example/download"}}));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Share: refused"), 1u);
}

TEST_F(DesktopRuntimeTest, EnvironmentAndCameraPermission) {
    DesktopConfig c;
    c.externalStorage = folder / "sdcard";
    Install(c);
    JavaObject dir =
        JavaClass(kEnvironmentClass).CallStatic<JavaObject>("getExternalStorageDirectory");
    EXPECT_EQ(dir.Call<std::string>("getAbsolutePath"), (folder / "sdcard").string());
    EXPECT_TRUE(HasUserAuthorizedPermission(kCameraPermission));
    c.cameraAllowed = false;
    Install(c);
    EXPECT_FALSE(HasUserAuthorizedPermission(kCameraPermission));
}

TEST_F(DesktopRuntimeTest, BadCallsThrowJavaExceptionsAndUnknownClassesGiveNull) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(JavaObject::New("com.example.Missing"));
    EXPECT_EQ(log.Count(engine::LogType::Error, "no class com.example.Missing"), 1u);
    JavaObject utils = JavaObject::New(kUtilityClass);
    EXPECT_THROW(utils.Call("NoSuchMethod"), JavaException);
    EXPECT_THROW(utils.Call("SetMusicVolume", {"loud"}), JavaException);
    EXPECT_THROW(utils.Call("SetMusicVolume"), JavaException);
    EXPECT_THROW(utils.Call<std::string>("GetMusicVolume"), JavaException);
    EXPECT_THROW(JavaObject().Call("getCountry"), JavaException);
    EXPECT_THROW(JavaClass("com.example.Missing").CallStatic("x"), JavaException);
    EXPECT_THROW(JavaClass(kPlayerActivityClass).GetStatic("noField"), JavaException);
    JavaObject held = utils;
    utils.Release();
    EXPECT_TRUE(utils.IsNull());
    EXPECT_EQ(held.Call<std::int32_t>("GetMusicMaxVolume"), 15) << "other handles keep the object";
}

struct UrlCase {
    const char* name;
    const char* url;
    bool opens;
};

class OpenUrlTest : public DesktopRuntimeTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, OpensOnlyWebAndMailLinksAndRecordsThemHeadless) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(OpenUrl(GetParam().url), GetParam().opens);
    if (GetParam().opens) {
        EXPECT_EQ(Recorded(), (std::vector<RecordedCall>{{"openUrl", GetParam().url}}));
    } else {
        EXPECT_TRUE(Recorded().empty());
        EXPECT_EQ(log.Count(engine::LogType::Warning, "OpenUrl: refused"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenUrlTest,
    ::testing::Values(UrlCase{"Https", "https://www.brand.example/recipes", true},
                      UrlCase{"HttpWithQuery", "http://a.example/x?y=1&z=$(id)", true},
                      UrlCase{"Mailto", "mailto:someone@brand.example", true},
                      UrlCase{"Empty", "", false}, UrlCase{"File", "file:///etc/passwd", false},
                      UrlCase{"Javascript", "javascript:alert(1)", false},
                      UrlCase{"LeadingDash", "--help", false},
                      UrlCase{"Spaces", "https://a.example/ b", false},
                      UrlCase{"Newline", "https://a.example/\nrm", false},
                      UrlCase{"NoHost", "https://", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopRuntimeTest, DeviceIdIsMadeOnceAndReplacedWhenDamaged) {
    const std::string first = DeviceUniqueIdentifier(folder);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DeviceUniqueIdentifier(folder), first);
    EXPECT_NE(DeviceUniqueIdentifier(FreshFolder()), first);
    std::ofstream(folder / "device_id") << "not an id";
    engine::ScopedLogCapture log;
    const std::string replaced = DeviceUniqueIdentifier(folder);
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "damaged"), 1u);
}

}  // namespace
