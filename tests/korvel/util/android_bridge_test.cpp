// The native bridge against the desktop runtime of the Android interop: the plug-in object, the
// music volume arithmetic, sharing, the locale's country and what happens without a plug-in or
// when the Android side throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "korvel/util/android_utils.h"
#include "korvel/util/i18n_utils.h"
#include "korvel/util/ios_utils.h"
#include "korvel/util/vemora_utils.h"
#include "platform/android/desktop_runtime.h"
#include "platform/android/interop.h"

namespace {

namespace android = platform::android;
using VemoraUtils::AndroidUtils;
using VemoraUtils::I18NUtils;

// Each test gets its own World, built as a member before the body runs, so a plug-in object left
// by an earlier test is never reused. Tests call Install themselves because the runtime settings
// differ from case to case.
class AndroidBridgeTest : public ::testing::Test {
  protected:
    // A World first: its static resets forget the cached plug-in object.
    void Install(android::DesktopConfig config = {}) {
        // Set here for every case, whatever the config passed in says.
        config.headless = true;
        // The config is a by-value parameter, so moving from it leaves the caller's copy usable;
        // the camera test changes its copy and installs it again.
        android::InstallDesktopRuntime(std::move(config));
    }
    // Matches on the call name alone and ignores the argument, so calls with different arguments
    // count together.
    int CountRecorded(const std::string& what) {
        int n = 0;
        for (const auto& r : android::Recorded()) n += r.what == what;
        return n;
    }
    engine::World world;
};

// The object is cached: two direct requests and two calls that go through the plug-in must all end
// up at the same instance.
TEST_F(AndroidBridgeTest, PluginObjectIsMadeOnceAndGivenTheActivityOnce) {
    Install();
    android::JavaObject first = AndroidUtils::GetVemoraUtils();
    ASSERT_TRUE(first);
    // No volume is configured here, so 15 is the maximum that a default DesktopConfig supplies.
    EXPECT_EQ(AndroidUtils::GetMusicMaxVolume(), 15);
    AndroidUtils::PlaySystemClickSound();
    EXPECT_EQ(AndroidUtils::GetVemoraUtils(), first);

    const auto recorded = android::Recorded();
    ASSERT_FALSE(recorded.empty());
    // The activity has to reach the plug-in before other work does, so its handover is the first
    // entry, ahead of the click sound.
    EXPECT_EQ(recorded.front(),
              (android::RecordedCall{"SetHostActivity", android::kPlayerActivityClass}));
    // A second plug-in object would have been given the activity again and raised this count to 2.
    EXPECT_EQ(CountRecorded("SetHostActivity"), 1);
    EXPECT_EQ(CountRecorded("playSystemClickSound"), 1);
}

// Building a World is what drops the cached object. The fixture's own World is still alive here,
// so it is the construction of the second one, not the end of the first, that forces a new plug-in
// object.
TEST_F(AndroidBridgeTest, NewWorldMakesAFreshPluginObject) {
    Install();
    android::JavaObject first = AndroidUtils::GetVemoraUtils();
    engine::World next;
    EXPECT_FALSE(AndroidUtils::GetVemoraUtils() == first);
}

TEST_F(AndroidBridgeTest, MusicVolumeFractionIsAFloatDivision) {
    android::DesktopConfig config;
    config.musicMaxVolume = 15;
    config.musicVolume = 5;
    Install(config);
    EXPECT_EQ(AndroidUtils::GetMusicVolume(), 5);
    // 5 / 15 in integers would be 0. The comparison is exact because 0.33333334f is the float
    // nearest to one third.
    EXPECT_EQ(AndroidUtils::GetMusicVolumeFloat(), 0.33333334f);
}

TEST_F(AndroidBridgeTest, MusicVolumeFractionOfAnEmptyScaleIsZero) {
    android::DesktopConfig config;
    config.musicMaxVolume = 0;
    config.musicVolume = 0;
    Install(config);
    // Dividing 0 by 0 in floats gives NaN, which equals nothing, so this holds only if a maximum
    // of zero is handled before the division.
    EXPECT_EQ(AndroidUtils::GetMusicVolumeFloat(), 0.0f);
}

// One row sets `fraction` on a scale that ends at `maximum` and expects the whole step `expected`.
struct VolumeCase {
    const char* name;
    int maximum;
    float fraction;
    int expected;
};

class SetMusicVolumeFloatTest : public AndroidBridgeTest,
                                public ::testing::WithParamInterface<VolumeCase> {};

// The volume starts at 3, which no row expects, so a call that changed nothing would fail in every
// row.
TEST_P(SetMusicVolumeFloatTest, RoundsHalvesToEven) {
    android::DesktopConfig config;
    config.musicMaxVolume = GetParam().maximum;
    config.musicVolume = 3;
    Install(config);
    AndroidUtils::SetMusicVolumeFloat(GetParam().fraction);
    EXPECT_EQ(AndroidUtils::GetMusicVolume(), GetParam().expected);
    ASSERT_FALSE(android::Recorded().empty());
    // The volume was read just above, yet the set call is still the last entry: reading leaves no
    // record. The recorded argument is the step as text, not the fraction.
    EXPECT_EQ(android::Recorded().back(),
              (android::RecordedCall{"setMusicVolume", std::to_string(GetParam().expected)}));
}

// 15 * 0.5 is 7.5 and goes to 8, while 13 * 0.5 is 6.5 and goes to 6, the even neighbour each
// time. Rounding halves up would give 7 in the second row, and cutting off the fraction would give
// 7 in the first.
INSTANTIATE_TEST_SUITE_P(Cases, SetMusicVolumeFloatTest,
                         ::testing::Values(VolumeCase{"HalfOf15RoundsUpToEight", 15, 0.5f, 8},
                                           VolumeCase{"HalfOf13RoundsDownToSix", 13, 0.5f, 6},
                                           VolumeCase{"FullScale", 15, 1.0f, 15},
                                           VolumeCase{"Silent", 15, 0.0f, 0},
                                           VolumeCase{"OneThirdOf15", 15, 0.33333334f, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last entry is checked, not the first, because making the plug-in object records the activity
// handover ahead of the share.
TEST_F(AndroidBridgeTest, ShareUrlGoesToThePluginsShareIntent) {
    Install();
    VemoraUtils::VemoraUtils::ShareUrl("https://www.brand.example/download");
    ASSERT_FALSE(android::Recorded().empty());
    EXPECT_EQ(android::Recorded().back(),
              (android::RecordedCall{"shareUrl", "https://www.brand.example/download"}));
}

// No new World is built between the two installs, so the second answer must come from the runtime
// now in force and not from a value kept after the first question.
TEST_F(AndroidBridgeTest, CameraPermissionFollowsThePlatform) {
    android::DesktopConfig config;
    config.cameraAllowed = false;
    Install(config);
    EXPECT_FALSE(VemoraUtils::VemoraUtils::IsCameraAllowed());
    config.cameraAllowed = true;
    Install(config);
    EXPECT_TRUE(VemoraUtils::VemoraUtils::IsCameraAllowed());
}

// These calls go to the activity and not to the volume or share methods of the plug-in; pausing
// shows up in the record as moveTaskToBack.
TEST_F(AndroidBridgeTest, ActivityCallsReadTheCurrentActivity) {
    android::DesktopConfig config;
    config.packageName = "org.example.wine";
    Install(config);
    EXPECT_EQ(AndroidUtils::GetPackageName(), "org.example.wine");
    AndroidUtils::PauseApplication();
    EXPECT_EQ(CountRecorded("moveTaskToBack"), 1);
    EXPECT_FALSE(AndroidUtils::GetExternalStorageDirectory().empty());
}

struct LocaleCase {
    const char* name;
    const char* locale;
    const char* code;
    const char* countryName;
};

// Two kinds of missing country are kept apart. A locale that names only a language gives an empty
// code, while no locale at all falls back to US. The country name has no such fallback and is
// empty in both cases.
class LocaleCountryTest : public AndroidBridgeTest,
                          public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleCountryTest, CountryOfTheDefaultLocale) {
    android::DesktopConfig config;
    config.locale = GetParam().locale;
    Install(config);
    EXPECT_EQ(I18NUtils::GetLocaleCountryCode(), GetParam().code);
    EXPECT_EQ(I18NUtils::GetLocaleCountryName(), GetParam().countryName);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleCountryTest,
                         ::testing::Values(LocaleCase{"GermanGermany", "de_DE.UTF-8", "DE",
                                                      "Germany"},
                                           LocaleCase{"LanguageWithoutCountry", "en", "", ""},
                                           LocaleCase{"NoDefaultLocale", "C", "US", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AndroidBridgeTest, CountryNamesAndCodes) {
    Install();
    EXPECT_EQ(I18NUtils::GetCountryNameFromCode("DE"), "Germany");
    const auto codes = I18NUtils::GetCountryCodes();
    // A loose lower bound, so that a platform update which adds or drops a few countries does not
    // break the test.
    EXPECT_GT(codes.size(), 200u);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "US"), codes.end());
}

// Install followed by Clear leaves a runtime with no classes, so each wrapper has to cope with a
// plug-in object that cannot be made.
TEST_F(AndroidBridgeTest, WithoutThePluginClassEveryCallGivesItsEmptyValue) {
    Install();
    android::Runtime::Clear();
    engine::ScopedLogCapture log;
    EXPECT_FALSE(AndroidUtils::GetVemoraUtils());
    EXPECT_EQ(AndroidUtils::GetMusicMaxVolume(), 0);
    EXPECT_EQ(AndroidUtils::GetMusicVolume(), 0);
    EXPECT_EQ(AndroidUtils::GetMusicVolumeFloat(), 0.0f);
    // An absent list, which a caller can tell from a list with no folders in it.
    EXPECT_EQ(AndroidUtils::GetExternalFilesDirs(), std::nullopt);
    EXPECT_EQ(I18NUtils::GetCountryNameFromCode("DE"), "");
    AndroidUtils::SetMusicVolumeFloat(0.5f);
    AndroidUtils::ShareUrl("https://www.brand.example/");
    // Neither the volume call nor the share reached a plug-in, and no activity handover took place
    // either.
    EXPECT_TRUE(android::Recorded().empty());
    // The locale class is gone too: logged, and the default country.
    EXPECT_EQ(I18NUtils::GetLocaleCountryCode(), "US");
    EXPECT_EQ(log.Count(engine::LogType::Error, "I18NUtils::GetLocaleCountryCode()"), 1u);
}

// A plug-in whose volume calls fail on the Android side.
class ThrowingPlugin : public android::Object {
  public:
    std::string ClassName() const override { return AndroidUtils::kVemoraUtilsClass; }
    // The handover succeeds so that the object can be made and the failure comes from the later
    // call itself. The method name goes into the exception text, which lets the test tell which
    // call failed.
    android::Value Call(const std::string& method, const android::Args&) override {
        if (method == "SetHostActivity") return {};
        throw android::JavaException("java.lang.SecurityException: " + method);
    }
};

TEST_F(AndroidBridgeTest, AndroidSideExceptionsAreLoggedAndGiveTheEmptyValue) {
    Install();
    android::ClassDef plugin;
    plugin.construct = [](const android::Args&) { return std::make_shared<ThrowingPlugin>(); };
    // Takes the place of the class under the same name. It has to come before the first
    // AndroidUtils call, because the object is cached once made and a later registration would not
    // reach it.
    android::Runtime::RegisterClass(AndroidUtils::kVemoraUtilsClass, std::move(plugin));
    engine::ScopedLogCapture log;
    EXPECT_EQ(AndroidUtils::GetMusicVolume(), 0);
    EXPECT_EQ(AndroidUtils::GetExternalFilesDirs(), std::nullopt);
    AndroidUtils::ShareUrl("https://www.brand.example/");
    // The logged line joins the wrapper's own name to the text of the Java exception, and it
    // appears once for the one call.
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "AndroidUtils::GetMusicVolume(): "
                        "java.lang.SecurityException: GetMusicVolume"),
              1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "AndroidUtils::ShareUrl()"), 1u);
}

// The Android plug-in is installed and ready, yet not even an activity handover is recorded, so
// these entry points never make the plug-in object.
TEST_F(AndroidBridgeTest, IOSEntryPointsDoNothing) {
    Install();
    VemoraUtils::IOSUtils::SetIgnoreMuteSwitchForAudio();
    VemoraUtils::IOSUtils::PlaySystemClickSound();
    VemoraUtils::IOSUtils::ShareUrl("https://www.brand.example/");
    EXPECT_TRUE(android::Recorded().empty());
}

}  // namespace
