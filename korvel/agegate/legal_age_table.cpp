/*
 * Answers a country code by scanning a compile-time table from the front and falls back to the
 * default age when nothing matches. The table is constant and has static storage, so the span and
 * the code views handed out stay valid for the whole run. Entries are grouped by age and not
 * sorted by code, so a binary search would miss some of them.
 */
#include "korvel/agegate/legal_age_table.h"

#include <array>

namespace korvel {
namespace {

// 163 entries. "UK" and "PO" are not ISO 3166-1 codes but stay entries like any other.
constexpr std::array<LegalAgeEntry, 163> kTable{{
    // 16
    {"AG", 16}, {"AI", 16}, {"AT", 16}, {"BE", 16}, {"BI", 16}, {"CH", 16}, {"DK", 16}, {"EH", 16},
    {"GD", 16}, {"GE", 16}, {"GI", 16}, {"HT", 16}, {"LI", 16}, {"LU", 16}, {"MD", 16}, {"PS", 16},
    // 17
    {"BN", 17}, {"CY", 17}, {"MT", 17},
    // 18
    {"AL", 18}, {"AM", 18}, {"AO", 18}, {"AR", 18}, {"AU", 18}, {"AZ", 18}, {"BA", 18}, {"BB", 18},
    {"BG", 18}, {"BO", 18}, {"BR", 18}, {"BS", 18}, {"BT", 18}, {"BW", 18}, {"BY", 18}, {"BZ", 18},
    {"CD", 18}, {"CF", 18}, {"CL", 18}, {"CN", 18}, {"CO", 18}, {"CR", 18}, {"CU", 18}, {"CV", 18},
    {"CZ", 18}, {"DE", 18}, {"DO", 18}, {"DZ", 18}, {"EC", 18}, {"EE", 18}, {"ER", 18}, {"ES", 18},
    {"ET", 18}, {"FI", 18}, {"FJ", 18}, {"FK", 18}, {"FR", 18}, {"GA", 18}, {"GB", 18}, {"GH", 18},
    {"GM", 18}, {"GR", 18}, {"GT", 18}, {"GY", 18}, {"HK", 18}, {"HN", 18}, {"HR", 18}, {"HU", 18},
    {"IE", 18}, {"IL", 18}, {"IQ", 18}, {"IT", 18}, {"JM", 18}, {"JO", 18}, {"KE", 18}, {"KG", 18},
    {"KP", 18}, {"KY", 18}, {"LB", 18}, {"LS", 18}, {"LT", 18}, {"LV", 18}, {"MA", 18}, {"ME", 18},
    {"MK", 18}, {"MM", 18}, {"MO", 18}, {"MU", 18}, {"MW", 18}, {"MX", 18}, {"MZ", 18}, {"NA", 18},
    {"NE", 18}, {"NG", 18}, {"NI", 18}, {"NL", 18}, {"NO", 18}, {"NP", 18}, {"NZ", 18}, {"PA", 18},
    {"PE", 18}, {"PG", 18}, {"PH", 18}, {"PO", 18}, {"PR", 18}, {"PT", 18}, {"RO", 18}, {"RS", 18},
    {"RU", 18}, {"RW", 18}, {"SC", 18}, {"SE", 18}, {"SG", 18}, {"SI", 18}, {"SK", 18}, {"SS", 18},
    {"SV", 18}, {"SY", 18}, {"SZ", 18}, {"TC", 18}, {"TJ", 18}, {"TK", 18}, {"TM", 18}, {"TN", 18},
    {"TR", 18}, {"TT", 18}, {"TW", 18}, {"TZ", 18}, {"UA", 18}, {"UG", 18}, {"UK", 18}, {"UY", 18},
    {"VE", 18}, {"VG", 18}, {"VI", 18}, {"VU", 18}, {"ZA", 18}, {"ZM", 18}, {"ZW", 18},
    // 19
    {"CA", 19}, {"KR", 19}, {"QA", 19},
    // 20
    {"IS", 20}, {"JP", 20}, {"PY", 20}, {"TH", 20}, {"UZ", 20},
    // 21
    {"AE", 21}, {"AS", 21}, {"CM", 21}, {"EG", 21}, {"FM", 21}, {"GU", 21}, {"ID", 21}, {"KZ", 21},
    {"LK", 21}, {"MP", 21}, {"MY", 21}, {"OM", 21}, {"PW", 21}, {"SB", 21}, {"TO", 21}, {"US", 21},
    {"WS", 21},
}};

}  // namespace

std::span<const LegalAgeEntry> LegalAgeTable() { return kTable; }

// The comparison is exact: "DE" gives 18, while "de" and "" run through the whole table and give
// 21. The array size must match the number of entries: a size too large would add entries with an
// empty code and age 0, and "" would then return 0.
int LookUpLegalAge(std::string_view countryCode) {
    for (const auto& entry : kTable) {
        if (entry.code == countryCode) return entry.age;
    }
    // The default equals the highest age in the table, so an unknown country is held to the
    // strictest limit listed.
    return kDefaultLegalAge;
}

}  // namespace korvel
