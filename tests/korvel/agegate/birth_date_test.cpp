/*
 * Pins down the age decision at the dates where it flips. SubtractYears turns today's date and a
 * legal age into the latest birth date that still passes, and DecideBirthDate compares the typed
 * year, month and day with that date. The boundary cases feed the first result into the second, so
 * a slip in either one shows there. The field cases separately check how typed text is accepted,
 * rejected or left waiting for more characters.
 */
#include "korvel/agegate/birth_date.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// The target year decides whether 29 February survives. 2032 - 21 = 2011 has no such day, so the
// result falls back to the 28th, while 2032 - 16 = 2016 keeps it.
TEST(BirthDate, SubtractingYearsKeepsTheDateAndMovesLeapDays) {
    EXPECT_EQ(SubtractYears({2030, 6, 15}, 21), (CalendarDate{2009, 6, 15}));
    EXPECT_EQ(SubtractYears({2032, 2, 29}, 21), (CalendarDate{2011, 2, 28}));
    EXPECT_EQ(SubtractYears({2032, 2, 29}, 16), (CalendarDate{2016, 2, 29})) << "leap to leap";
    EXPECT_EQ(SubtractYears({2000, 2, 29}, 100), (CalendarDate{1900, 2, 28}))
        << "1900 is no leap year";
    // 1 March of a leap year must stay 1 March in the common year 2006; counting back in days
    // instead of years could land a day off.
    EXPECT_EQ(SubtractYears({2024, 3, 1}, 18), (CalendarDate{2006, 3, 1}));
    // A century year is a leap year only when 400 divides it, so 2000 is one and 2100 is not.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
}

// Month and day are text because half-typed input such as "6" or "" must be expressible; the year
// arrives as a number.
struct BoundaryCase {
    // Becomes the suffix of the test name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    CalendarDate today;
    int legalAge;
    const char* month;
    const char* day;
    int year;
    AgeDecision expected;
};

class BirthDateBoundary : public ::testing::TestWithParam<BoundaryCase> {};

// For kJune and age 21 the limit is 2009-06-15: a birth on 06/15 still passes and one on 06/16
// fails.
TEST_P(BirthDateBoundary, DecidesAtTheLatestBirthDate) {
    const BoundaryCase& c = GetParam();
    EXPECT_EQ(DecideBirthDate(c.year, c.month, c.day, SubtractYears(c.today, c.legalAge)),
              c.expected);
}

constexpr CalendarDate kJune = {2030, 6, 15};
constexpr CalendarDate kLeapDay = {2032, 2, 29};
constexpr CalendarDate kNewYear = {2025, 1, 1};
constexpr auto kPass = AgeDecision::Pass;
constexpr auto kFail = AgeDecision::Fail;
constexpr auto kUndecided = AgeDecision::Undecided;

// A field counts only while the ones before it equal the limit. Year 2000 is before 2009 and
// passes even with month "1" and no day, and 9999 fails by year alone. In 2009 the month is
// needed, so "99" fails as later than June, while "6" or "ab" leaves the answer Undecided. The day
// matters only once the month is "06".
INSTANTIATE_TEST_SUITE_P(
    Dates, BirthDateBoundary,
    ::testing::Values(
        BoundaryCase{"Age21ExactlyOnTheDay", kJune, 21, "06", "15", 2009, kPass},
        BoundaryCase{"Age21OneDayLate", kJune, 21, "06", "16", 2009, kFail},
        BoundaryCase{"Age21NextMonth", kJune, 21, "07", "01", 2009, kFail},
        BoundaryCase{"Age21PreviousMonth", kJune, 21, "05", "31", 2009, kPass},
        BoundaryCase{"Age21YearBefore", kJune, 21, "12", "31", 2008, kPass},
        BoundaryCase{"Age21YearAfter", kJune, 21, "01", "01", 2010, kFail},
        BoundaryCase{"Age18ExactlyOnTheDay", kJune, 18, "06", "15", 2012, kPass},
        BoundaryCase{"Age18OneDayLate", kJune, 18, "06", "16", 2012, kFail},
        BoundaryCase{"Age16YearAfter", kJune, 16, "01", "01", 2015, kFail},
        BoundaryCase{"Age16DayBefore", kJune, 16, "06", "14", 2014, kPass},
        BoundaryCase{"LeapDayTodayLatestIs28th", kLeapDay, 21, "02", "28", 2011, kPass},
        BoundaryCase{"LeapDayTodayFirstOfMarchFails", kLeapDay, 21, "03", "01", 2011, kFail},
        BoundaryCase{"LeapDayTodayAge20BornOnLeapDay", kLeapDay, 20, "02", "29", 2012, kPass},
        BoundaryCase{"NewYearBornOnNewYear", kNewYear, 19, "01", "01", 2006, kPass},
        BoundaryCase{"NewYearBornNextDay", kNewYear, 19, "01", "02", 2006, kFail},
        BoundaryCase{"YearDecidesWithoutMonth", kJune, 21, "1", "", 2000, kPass},
        BoundaryCase{"Year9999Fails", kJune, 21, "01", "01", 9999, kFail},
        BoundaryCase{"Month99FailsInTheLatestYear", kJune, 21, "99", "01", 2009, kFail},
        BoundaryCase{"IncompleteMonthDecidesNothing", kJune, 21, "6", "15", 2009, kUndecided},
        BoundaryCase{"IncompleteDayDecidesNothing", kJune, 21, "06", "1", 2009, kUndecided},
        BoundaryCase{"NonNumericMonthDecidesNothing", kJune, 21, "ab", "15", 2009, kUndecided}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldCase {
    const char* name;
    // A plain function pointer with one parameter; the small wrappers below supply the extra
    // arguments that the day and year checks need.
    FieldVerdict (*check)(const char*);
    const char* text;
    FieldVerdict expected;
};

FieldVerdict Month(const char* t) {
    return CheckMonth(t);
}
// Month "06" has 30 days, yet "31" is expected to be accepted: this check does not apply the
// length of the month.
FieldVerdict Day(const char* t) {
    return CheckDay(t, "06");
}
// After month "99" even day "32" is accepted, which the same check rejects after "06".
FieldVerdict DayAfterMonth99(const char* t) {
    return CheckDay(t, "99");
}
// With 2030 as the current year, 2030 is accepted and 2031 rejected, but 9999 is accepted although
// it is later.
FieldVerdict Year(const char* t) {
    return CheckYear(t, 2030);
}

class FieldChecks : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldChecks, AcceptRejectOrWait) {
    EXPECT_EQ(GetParam().check(GetParam().text), GetParam().expected);
}

constexpr auto kAccept = FieldVerdict::Accept;
constexpr auto kReject = FieldVerdict::Reject;
constexpr auto kWait = FieldVerdict::Incomplete;

// Too few characters give Incomplete, as with "1", "" or "199", so a user can go on typing. Text
// of full length gets a verdict: "a1" and "-1" are rejected, unlike the non-numeric month in the
// boundary cases, which only leaves the decision open.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldChecks,
    ::testing::Values(
        FieldCase{"Month01", Month, "01", kAccept}, FieldCase{"Month12", Month, "12", kAccept},
        FieldCase{"Month99", Month, "99", kAccept}, FieldCase{"Month00", Month, "00", kReject},
        FieldCase{"Month13", Month, "13", kReject}, FieldCase{"MonthOneDigit", Month, "1", kWait},
        FieldCase{"MonthEmpty", Month, "", kWait}, FieldCase{"MonthLetters", Month, "a1", kReject},
        FieldCase{"MonthNegative", Month, "-1", kReject}, FieldCase{"Day01", Day, "01", kAccept},
        FieldCase{"Day31", Day, "31", kAccept}, FieldCase{"Day32", Day, "32", kReject},
        FieldCase{"Day00", Day, "00", kReject}, FieldCase{"DayOneDigit", Day, "3", kWait},
        FieldCase{"Day32AfterMonth99", DayAfterMonth99, "32", kAccept},
        FieldCase{"Year1900", Year, "1900", kAccept}, FieldCase{"Year1899", Year, "1899", kReject},
        FieldCase{"YearCurrent", Year, "2030", kAccept},
        FieldCase{"YearAfterCurrent", Year, "2031", kReject},
        FieldCase{"Year9999", Year, "9999", kAccept},
        FieldCase{"YearThreeDigits", Year, "199", kWait},
        FieldCase{"YearLetters", Year, "19x0", kReject}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
