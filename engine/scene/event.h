#pragma once
// Events with two kinds of listeners: wired ones stored in the scene (a target component, an
// operation name and a fixed argument, or the event's own value), and run-time callbacks added in
// code. Invoke calls the wired ones in order, then the run-time ones. Copying an event (copying a
// component, instantiating a template) copies the wired listeners only.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/type_registry.h"

namespace engine {

struct WiredListener {
    ObjectRef target;  // the component whose operation is called
    std::string operation;
    Value argument;               // fixed argument (empty: none)
    bool passEventValue = false;  // call with the event's own value instead
};

namespace detail {
// Calls one wired listener; a dead target or an unknown operation logs a warning.
void InvokeWired(const WiredListener& w, const Value* eventValue);
bool ReadWired(std::vector<WiredListener>& out, const nlohmann::json& j, FieldReader& r,
               ValueKind eventValueKind);
void WriteWired(const std::vector<WiredListener>& in, nlohmann::json& j, const FieldWriter& w);
void RemapWired(std::vector<WiredListener>& in, const ObjectRemap& m);
}  // namespace detail

template <class... Args>
class BasicEvent {
    static_assert(sizeof...(Args) <= 1, "events carry at most one value");

  public:
    using Callback = std::function<void(Args...)>;

    BasicEvent() = default;
    BasicEvent(const BasicEvent& o) : wired_(o.wired_) {}
    BasicEvent& operator=(const BasicEvent& o) {
        wired_ = o.wired_;
        return *this;
    }

    // Adds a run-time listener; returns an id for RemoveListener.
    int AddListener(Callback cb) {
        listeners_.push_back({++nextId_, std::move(cb)});
        return nextId_;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    // Removes every run-time listener; wired ones stay.
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    const std::vector<WiredListener>& wired() const { return wired_; }
    std::vector<WiredListener>& wired() { return wired_; }

    // Calls wired listeners, then run-time ones (a listener added meanwhile runs next time).
    void Invoke(Args... args) const {
        if constexpr (sizeof...(Args) == 0) {
            for (const auto& w : std::vector<WiredListener>(wired_))
                detail::InvokeWired(w, nullptr);
        } else {
            Value v{args...};
            for (const auto& w : std::vector<WiredListener>(wired_)) detail::InvokeWired(w, &v);
        }
        auto snapshot = listeners_;
        for (auto& l : snapshot) l.second(args...);
    }

  private:
    std::vector<WiredListener> wired_;
    std::vector<std::pair<int, Callback>> listeners_;
    int nextId_ = 0;
};

using Event = BasicEvent<>;

namespace detail {
template <class... Args>
constexpr ValueKind EventValueKind() {
    if constexpr (sizeof...(Args) == 0)
        return ValueKind::None;
    else
        return ArgConvert<std::decay_t<Args>...>::kKind;
}
}  // namespace detail

// Scene form: a list of {"target": path, "component": type, "operation": name,
// "argument": value} or {"target", "component", "operation", "dynamic": true}.
template <class... Args>
struct FieldTraits<BasicEvent<Args...>> {
    static constexpr ValueKind kKind = ValueKind::None;
    static constexpr bool kHasReferences = true;
    static std::string TypeName() { return "event"; }
    static bool Read(BasicEvent<Args...>& out, const nlohmann::json& j, FieldReader& r) {
        return detail::ReadWired(out.wired(), j, r, detail::EventValueKind<Args...>());
    }
    static void Write(const BasicEvent<Args...>& v, nlohmann::json& j, const FieldWriter& w) {
        detail::WriteWired(v.wired(), j, w);
    }
    static bool ToValue(const BasicEvent<Args...>&, Value&) { return false; }
    static bool FromValue(BasicEvent<Args...>&, const Value&) { return false; }
    static void Remap(BasicEvent<Args...>& v, const ObjectRemap& m) {
        detail::RemapWired(v.wired(), m);
    }
};

}  // namespace engine
