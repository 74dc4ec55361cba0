/*
 * Checks the typed texts piece by piece and compares a birth date with a cut-off date, stopping at
 * the first part that settles it. Apart from Today, which reads the clock or the test override,
 * results depend on the arguments alone.
 */
#include "korvel/agegate/birth_date.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "engine/core/static_reset.h"
#include "engine/core/text.h"
#include "korvel/agegate/birth_date_testing.h"

namespace korvel {

namespace {

std::optional<CalendarDate>& TodayOverride() {
    static std::optional<CalendarDate> today;
    return today;
}

}  // namespace

KORVEL_STATIC_RESET(BirthDateState) {
    TodayOverride().reset();
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

CalendarDate SubtractYears(CalendarDate date, int years) {
    date.year -= years;
    // 29 February 2028 less 21 years lands in 2007, so it becomes the 28th; less 20 years it lands
    // in leap year 2008 and stays.
    if (date.month == 2 && date.day == 29 && !IsLeapYear(date.year)) date.day = 28;
    return date;
}

CalendarDate Today() {
    if (TodayOverride()) return *TodayOverride();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 130 and 2 mean March 2030.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTodayForTesting(std::optional<CalendarDate> today) {
    TodayOverride() = today;
}

std::optional<int> ParseDigits(std::string_view text) {
    return engine::ParseInt(text);
}

FieldVerdict CheckMonth(std::string_view month) {
    if (month.size() != 2) return FieldVerdict::Incomplete;
    const auto m = ParseDigits(month);
    // ParseDigits allows a leading minus, so "-5" parses and it is the range that rejects it, as
    // it does "00".
    if (m && ((*m >= 1 && *m <= 12) || *m == 99)) return FieldVerdict::Accept;
    return FieldVerdict::Reject;
}

FieldVerdict CheckDay(std::string_view day, std::string_view month) {
    if (day.size() != 2) return FieldVerdict::Incomplete;
    const auto d = ParseDigits(day);
    if ((d && *d >= 1 && *d <= 31) || ParseDigits(month) == 99) return FieldVerdict::Accept;
    return FieldVerdict::Reject;
}

FieldVerdict CheckYear(std::string_view year, int currentYear) {
    if (year.size() != 4) return FieldVerdict::Incomplete;
    const auto y = ParseDigits(year);
    if (!y) return FieldVerdict::Reject;
    if ((*y < 1900 || *y > currentYear) && *y != 9999) return FieldVerdict::Reject;
    return FieldVerdict::Accept;
}

AgeDecision DecideBirthDate(int year, std::string_view month, std::string_view day,
                            CalendarDate latest) {
    // With a cut-off of 10 March 2009, 2008 passes whatever the month says, and 9999 fails.
    if (year < latest.year) return AgeDecision::Pass;
    if (year > latest.year) return AgeDecision::Fail;
    const auto m = month.size() == 2 ? ParseDigits(month) : std::nullopt;
    if (!m) return AgeDecision::Undecided;
    if (*m < latest.month) return AgeDecision::Pass;
    // In the cut-off year a month of 99 fails here, before the day is read.
    if (*m > latest.month) return AgeDecision::Fail;
    const auto d = day.size() == 2 ? ParseDigits(day) : std::nullopt;
    if (!d) return AgeDecision::Undecided;
    return *d <= latest.day ? AgeDecision::Pass : AgeDecision::Fail;
}

}  // namespace korvel
