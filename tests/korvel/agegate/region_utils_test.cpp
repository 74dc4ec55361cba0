/*
 * Tests where the country code comes from and how the legal drinking age follows from it. The
 * first read returns the locale's country at once and starts a look-up, whose non-empty answer
 * later replaces the cached code. The age is worked out only when a setter is called and is then
 * kept, whatever the code does afterwards. Both sources are replaced through static hooks, and a
 * new World resets this state, so hooks must be installed after the World exists.
 */
#include "korvel/agegate/region_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "korvel/agegate/age_gate_utils.h"
#include "platform/android/desktop_runtime.h"

namespace korvel {
namespace {

// The look-up is replaced by one that keeps its callbacks, so a test answers when it likes.
class RegionUtilsTest : public ::testing::Test {
  protected:
    // The `world` member is constructed before SetUp runs, so its reset cannot undo these hooks.
    void SetUp() override {
        RegionUtils::SetLocaleCountry([this] {
            ++localeReads;
            return locale;
        });
        RegionUtils::SetLookUp([this](std::function<void(const std::string&)> cb) {
            pending.push_back(std::move(cb));
        });
    }
    engine::World world;
    std::string locale = "DE";
    int localeReads = 0;
    // Callbacks stay here after being called, so a test can answer the same look-up twice or
    // answer out of order.
    std::vector<std::function<void(const std::string&)>> pending;
};

TEST_F(RegionUtilsTest, FirstReadReturnsTheLocaleAndTheLookUpAnswerReplacesIt) {
    EXPECT_EQ(RegionUtils::CountryCode(), "DE");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(RegionUtils::CountryCode(), "DE");
    EXPECT_EQ(pending.size(), 1u) << "a cached code starts no further look-up";

    pending[0]("");
    EXPECT_EQ(RegionUtils::CountryCode(), "DE") << "an empty answer changes nothing";
    pending[0]("CA");
    EXPECT_EQ(RegionUtils::CountryCode(), "CA");
    EXPECT_EQ(localeReads, 1);
    EXPECT_EQ(pending.size(), 1u);
}

// An empty country is not cached, so three reads start three look-ups. Whichever answers first
// settles the code, here the middle one, and reads after that start none.
TEST_F(RegionUtilsTest, LocaleWithoutCountryStartsALookUpOnEveryReadUntilOneAnswers) {
    locale = "";
    EXPECT_EQ(RegionUtils::CountryCode(), "");
    EXPECT_EQ(RegionUtils::CountryCode(), "");
    EXPECT_EQ(RegionUtils::CountryCode(), "");
    EXPECT_EQ(pending.size(), 3u);
    pending[1]("JP");
    EXPECT_EQ(RegionUtils::CountryCode(), "JP");
    EXPECT_EQ(pending.size(), 3u);
}

TEST_F(RegionUtilsTest, WrittenCodeIsKeptAndAWorldStartsClean) {
    RegionUtils::SetCountryCode("MT");
    EXPECT_EQ(RegionUtils::CountryCode(), "MT");
    EXPECT_TRUE(pending.empty());
    // Sets the age to 16 so that the 0 read in the next World proves a reset and not merely an
    // untouched value.
    AgeGateUtils::SetLegalDrinkingAgeFromRegion("BE");
    {
        engine::World next;
        EXPECT_EQ(AgeGateUtils::LocalLegalDrinkingAge(), 0);
        // The new World dropped the fixture's hooks. This look-up never answers, so the locale
        // alone decides the code.
        RegionUtils::SetLookUp([](auto) {});
        RegionUtils::SetLocaleCountry([] { return std::string("FR"); });
        EXPECT_EQ(RegionUtils::CountryCode(), "FR");
    }
}

TEST_F(RegionUtilsTest, DefaultLocaleComesFromTheAndroidRuntime) {
    RegionUtils::SetLocaleCountry(nullptr);
    {
        engine::World fresh;  // restores the real locale query
        // Must follow the construction of `fresh`, which would otherwise discard it; only the
        // locale query is meant to be the real one.
        RegionUtils::SetLookUp([this](auto cb) { pending.push_back(std::move(cb)); });
        platform::android::DesktopConfig config;
        // The country is the part between the underscore and the dot, so this gives "JP" and,
        // through the table, age 20.
        config.locale = "ja_JP.UTF-8";
        platform::android::InstallDesktopRuntime(config);
        EXPECT_EQ(RegionUtils::CountryCode(), "JP");
        EXPECT_EQ(AgeGateUtils::SetLegalDrinkingAgeFromRegion(), 20);
    }
    // Puts the default configuration back so that the Japanese locale does not carry over into
    // later tests.
    platform::android::InstallDesktopRuntime({});
}

TEST_F(RegionUtilsTest, LegalAgeFromRegion) {
    EXPECT_EQ(AgeGateUtils::LocalLegalDrinkingAge(), 0) << "nothing set yet";
    EXPECT_EQ(AgeGateUtils::SetLegalDrinkingAgeFromRegion("BE"), 16);
    EXPECT_EQ(AgeGateUtils::LocalLegalDrinkingAge(), 16);
    EXPECT_EQ(localeReads, 0) << "a given code does not read the region";
    EXPECT_TRUE(pending.empty());

    // An empty code means the same as no argument: the region is read, and "DE" gives 18.
    EXPECT_EQ(AgeGateUtils::SetLegalDrinkingAgeFromRegion(""), 18) << "DE from the locale";
    EXPECT_EQ(localeReads, 1);
    // This changes the country code only. The stored age stays 18 until the setter runs again and
    // turns "CA" into 19.
    pending[0]("CA");
    EXPECT_EQ(AgeGateUtils::LocalLegalDrinkingAge(), 18) << "a later answer does not recompute";
    EXPECT_EQ(AgeGateUtils::SetLegalDrinkingAgeFromRegion(), 19);
}

struct AgeCase {
    const char* code;
    int age;
};

class LegalDrinkingAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(LegalDrinkingAgeTest, LooksUpTheTable) {
    EXPECT_EQ(AgeGateUtils::LegalDrinkingAge(GetParam().code), GetParam().age) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Codes, LegalDrinkingAgeTest,
                         ::testing::Values(AgeCase{"US", 21}, AgeCase{"GB", 18}, AgeCase{"UK", 18},
                                           AgeCase{"DE", 18}, AgeCase{"JP", 20}, AgeCase{"CA", 19},
                                           AgeCase{"MT", 17}, AgeCase{"AT", 16}, AgeCase{"us", 21},
                                           AgeCase{"gb", 21}, AgeCase{"", 21}, AgeCase{"PL", 21}),
                         [](const auto& info) {
                             // Test names may not be empty, so the empty code needs a substitute;
                             // "us" and "US" stay distinct because names are case-sensitive.
                             const std::string c = info.param.code;
                             return c.empty() ? std::string("Empty") : c;
                         });

}  // namespace
}  // namespace korvel
