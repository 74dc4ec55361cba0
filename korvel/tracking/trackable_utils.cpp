/*
 * Keeps one shared list of names and tests names against it; every access goes through the
 * function-local static in Names().
 */
#include "korvel/tracking/trackable_utils.h"

#include <algorithm>

#include "engine/core/static_reset.h"

namespace korvel {

namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

KORVEL_STATIC_RESET(TrackableNamesState) {
    Names().clear();
}

void TrackableUtils::SetTrackableNames(std::vector<std::string> names) {
    Names() = std::move(names);
}

const std::vector<std::string>& TrackableUtils::TrackableNames() {
    return Names();
}

// Compares whole strings, case included, so an empty list allows nothing.
bool TrackableUtils::IsAllowed(const std::string& name) {
    return std::find(Names().begin(), Names().end(), name) != Names().end();
}

}  // namespace korvel
