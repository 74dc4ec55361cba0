/*
 * Keeps the count in one plain 64-bit counter that starts at 1.
 */
#include "engine/ui/ui_change.h"

namespace engine {
namespace {
std::uint64_t gUiChanges = 1;
}

std::uint64_t UiChangeVersion() {
    return gUiChanges;
}
void MarkUiChanged() {
    ++gUiChanges;
}

}  // namespace engine
