/*
 * Gives each object its life token and an id counted atomically from 1, and clears the token on
 * destruction so that weak handles read null.
 */
#include "engine/core/object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> nextInstanceId{1};
}

Object::Object()
    : life_(std::make_shared<detail::Life>()), instanceId_(nextInstanceId.fetch_add(1)) {
    life_->object = this;
}

Object::~Object() {
    MarkDestroyed();
}

}  // namespace engine
