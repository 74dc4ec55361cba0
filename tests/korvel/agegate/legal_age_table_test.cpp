/*
 * Checks the table from both sides: a walk counts the codes per age and finds duplicates, then a
 * look-up of each expected code confirms its age. Counts alone would miss two codes swapped
 * between ages, and look-ups alone would miss an extra entry.
 */
#include "korvel/agegate/legal_age_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace korvel {
namespace {

// The table as published, row by row: every listed code must map to its row's age.
const std::map<int, std::string> kRows{
    {16, "AG AI AT BE BI CH DK EH GD GE GI HT LI LU MD PS"},
    {17, "BN CY MT"},
    {18,
     "AL AM AO AR AU AZ BA BB BG BO BR BS BT BW BY BZ CD CF CL CN CO CR CU CV CZ DE DO DZ EC EE "
     "ER ES ET FI FJ FK FR GA GB GH GM GR GT GY HK HN HR HU IE IL IQ IT JM JO KE KG KP KY LB LS "
     "LT LV MA ME MK MM MO MU MW MX MZ NA NE NG NI NL NO NP NZ PA PE PG PH PO PR PT RO RS RU RW "
     "SC SE SG SI SK SS SV SY SZ TC TJ TK TM TN TR TT TW TZ UA UG UK UY VE VG VI VU ZA ZM ZW"},
    {19, "CA KR QA"},
    {20, "IS JP PY TH UZ"},
    {21, "AE AS CM EG FM GU ID KZ LK MP MY OM PW SB TO US WS"},
};

TEST(LegalAgeTable, HoldsExactlyThePublishedCodesPerAge) {
    // These add up to the total checked below: 16 + 3 + 119 + 3 + 5 + 17 = 163.
    const std::map<int, std::size_t> expectedCounts{{16, 16}, {17, 3}, {18, 119},
                                                    {19, 3},  {20, 5}, {21, 17}};
    std::map<int, std::size_t> counts;
    std::set<std::string_view> seen;
    for (const auto& entry : LegalAgeTable()) {
        ++counts[entry.age];
        EXPECT_TRUE(seen.insert(entry.code).second) << "duplicate " << entry.code;
    }
    EXPECT_EQ(counts, expectedCounts);
    EXPECT_EQ(seen.size(), 163u);
    for (const auto& [age, codes] : kRows) {
        std::istringstream in(codes);
        for (std::string code; in >> code;) EXPECT_EQ(LookUpLegalAge(code), age) << code;
    }
}

// Codes match exactly, and anything else gets 21, the highest age in the table. "gb" shows this
// best: "GB" is 18, whereas "US" is 21 either way.
TEST(LegalAgeTable, UnlistedLowerCaseAndEmptyCodesGetTheDefault) {
    for (const char* code : {"us", "gb", "", "PL", "IN", "SA", "XX", "U", "USA"}) {
        EXPECT_EQ(LookUpLegalAge(code), 21) << "'" << code << "'";
    }
}

}  // namespace
}  // namespace korvel
