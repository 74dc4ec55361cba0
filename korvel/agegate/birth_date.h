#pragma once
// The age gate's date rules as plain functions: the latest birth date still of legal age, the
// checks of the month, day and year texts as they are typed, and the pass/fail decision.
#include <functional>
#include <optional>
#include <string_view>

namespace korvel {

struct CalendarDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    bool operator==(const CalendarDate&) const = default;
};

// True for a Gregorian leap year.
bool IsLeapYear(int year);
// `date` with `years` whole years subtracted; 29 February becomes 28 February in a non-leap year.
CalendarDate SubtractYears(CalendarDate date, int years);

// Today's local date (or the date a test set, birth_date_testing.h).
CalendarDate Today();

// The integer a text holds when it is made of digits only (with an optional leading '-'), or
// nullopt.
std::optional<int> ParseDigits(std::string_view text);

// What a field's change leads to: nothing yet, move on, or clear the field and show the error.
enum class FieldVerdict { Incomplete, Accept, Reject };
// Month: two characters, 1..12 or 99.
FieldVerdict CheckMonth(std::string_view month);
// Day: two characters, 1..31, or any two characters when the month field holds 99.
FieldVerdict CheckDay(std::string_view day, std::string_view month);
// Year: four characters, 1900..currentYear or 9999.
FieldVerdict CheckYear(std::string_view year, int currentYear);

// The outcome of a complete year: undecided (month or day text not usable), pass or fail.
enum class AgeDecision { Undecided, Pass, Fail };
// Compares the birth date with `latest` (the latest birth date of legal age): year first, then
// the month text, then the day text; born on `latest` itself passes.
AgeDecision DecideBirthDate(int year, std::string_view month, std::string_view day,
                            CalendarDate latest);

}  // namespace korvel
