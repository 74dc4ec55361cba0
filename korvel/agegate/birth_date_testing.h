#pragma once
// Test seam of the age gate's date rules: a fixed "today".
#include <optional>

#include "korvel/agegate/birth_date.h"

namespace korvel {

// Makes Today() answer `today` (nullopt: the local date again); a World's creation clears it.
void SetTodayForTesting(std::optional<CalendarDate> today);

}  // namespace korvel
