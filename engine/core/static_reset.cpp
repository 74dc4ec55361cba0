#include "engine/core/static_reset.h"

#include <utility>
#include <vector>

namespace engine {

namespace {
struct Entry {
    int id;
    std::function<void()> fn;
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;  // constructed on first use: safe during static init
    return entries;
}
int nextId = 0;
}  // namespace

int StaticReset::Register(std::function<void()> reset) {
    Entries().push_back({++nextId, std::move(reset)});
    return nextId;
}

void StaticReset::Unregister(int id) {
    auto& e = Entries();
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it->id == id) {
            e.erase(it);
            return;
        }
}

void StaticReset::RunAll() {
    // A reset may register another one; iterate by index over a copy of the functions.
    auto snapshot = Entries();
    for (auto& entry : snapshot) entry.fn();
}

}  // namespace engine
