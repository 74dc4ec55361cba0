/*
 * Calls, reads, writes and remaps the listeners that are stored with a scene. Reading has two
 * stages: ReadWired checks the shape of the JSON and fills in operation and argument, then a
 * deferred callback finds the target component and checks the operation against it. InvokeWired
 * later looks the operation up by name on that component. Targets are held as ObjectRef, so
 * calling, writing and remapping each deal with a target that has gone.
 */
#include "engine/scene/event.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"

namespace engine::detail {

void InvokeWired(const WiredListener& w, const Value* eventValue) {
    Object* target = w.target.get();
    if (!target) {
        Log::Warning("Event::Invoke(): the target of '" + w.operation + "' no longer exists");
        return;
    }
    // The event's value is used only if the listener asks for it and the event has one; otherwise
    // the fixed argument is passed.
    const Value& arg = w.passEventValue && eventValue ? *eventValue : w.argument;
    // A failure is logged and not thrown, so the caller's loop goes on to the next listener.
    if (!InvokeOperation(*target, w.operation, arg))
        Log::Warning("Event::Invoke(): " + target->Type().name() + " cannot run '" + w.operation +
                     "' with " + ToString(arg));
}

namespace {

// A fixed argument from JSON: null, bool, integer, number or string.
bool ReadArgument(const nlohmann::json& j, Value& out, FieldReader& r) {
    if (j.is_null())
        out = Value();
    else if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number_integer())
        out = static_cast<int>(j.get<int64_t>());
    else if (j.is_number())
        out = j.get<float>();
    else if (j.is_string())
        out = j.get<std::string>();
    else
        return r.Fail("expected an argument: null, a bool, a number or a string");
    return true;
}

}  // namespace

// Success means that the list is well formed; whether the targets exist and accept their arguments
// is settled later, by the callbacks given to ResolveLater. A JSON null counts as an empty list.
bool ReadWired(std::vector<WiredListener>& out, const nlohmann::json& j, FieldReader& r,
               ValueKind eventValueKind) {
    out.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) return r.Fail("expected a list of listeners");
    // Sized once, up front: the deferred callbacks keep references to the elements, so the vector
    // must not be resized or reallocated until they have run.
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& item = j[i];
        r.Push(std::to_string(i));
        // Removes the index from the error path on each way out of this iteration, the early
        // returns included. The inner Push calls are paired by hand.
        struct Pop {
            FieldReader& r;
            ~Pop() { r.Pop(); }
        } pop{r};
        if (!item.is_object())
            return r.Fail("expected a listener {\"target\", \"operation\", ...}");
        for (auto it = item.begin(); it != item.end(); ++it) {
            const std::string& k = it.key();
            // A misspelt key is an error instead of being ignored, which would silently drop an
            // argument or a component.
            if (k != "target" && k != "component" && k != "operation" && k != "argument" &&
                k != "dynamic") {
                r.Push(k);
                r.Fail("unknown key '" + k + "'");
                r.Pop();
                return false;
            }
        }
        WiredListener& w = out[i];
        auto target = item.find("target");
        if (target == item.end() || !target->is_string()) {
            r.Push("target");
            r.Fail("expected a path string");
            r.Pop();
            return false;
        }
        auto op = item.find("operation");
        if (op == item.end() || !op->is_string()) {
            r.Push("operation");
            r.Fail("expected an operation name");
            r.Pop();
            return false;
        }
        w.operation = op->get<std::string>();
        // Without this key the argument stays an empty Value, meaning that the operation is called
        // with none.
        if (auto a = item.find("argument"); a != item.end()) {
            r.Push("argument");
            bool ok = ReadArgument(*a, w.argument, r);
            r.Pop();
            if (!ok) return false;
        }
        if (auto d = item.find("dynamic"); d != item.end()) {
            if (!d->is_boolean()) {
                r.Push("dynamic");
                r.Fail("expected a bool");
                r.Pop();
                return false;
            }
            w.passEventValue = d->get<bool>();
            // An event without a value has nothing to pass on, so such a listener is refused at
            // load.
            if (w.passEventValue && eventValueKind == ValueKind::None) {
                r.Push("dynamic");
                r.Fail("this event carries no value");
                r.Pop();
                return false;
            }
        }
        std::string componentName;
        if (auto c = item.find("component"); c != item.end()) {
            if (!c->is_string()) {
                r.Push("component");
                r.Fail("expected a component type name");
                r.Pop();
                return false;
            }
            componentName = c->get<std::string>();
        }
        r.Push("target");
        // componentName is captured by value because it is a local of this iteration, while the
        // callback may run after it. The listener is captured by reference, since its target is
        // filled in there.
        r.ResolveLater(target->get<std::string>(), [&w, componentName](Object& t, FieldReader& rr) {
            // The cast is unchecked, so the path must resolve to a scene object and not to a
            // component.
            auto& so = static_cast<SceneObject&>(t);
            Component* found = nullptr;
            // A named component must exist and offer the operation itself. Without a name, the
            // first component in the object's order that has the operation wins, so the order of
            // components can decide the target.
            if (!componentName.empty()) {
                const TypeInfo* type = TypeRegistry::Find(componentName);
                if (!type) return rr.Fail("unknown component type '" + componentName + "'");
                found = so.GetComponent(*type);
                if (!found) return rr.Fail("'" + so.PathName() + "' has no " + componentName);
                if (!found->Type().FindOperation(w.operation))
                    return rr.Fail(componentName + " has no operation '" + w.operation + "'");
            } else {
                for (const auto& c : so.components())
                    if (c->Type().FindOperation(w.operation)) {
                        found = c.get();
                        break;
                    }
                if (!found)
                    return rr.Fail("no component of '" + so.PathName() + "' has an operation '" +
                                   w.operation + "'");
            }
            const OperationInfo* info = found->Type().FindOperation(w.operation);
            // Only a fixed argument can be checked here. The event's own value is not known until
            // Invoke, where a mismatch shows up as a logged warning.
            if (!w.passEventValue && !info->Accepts(w.argument))
                return rr.Fail("operation '" + w.operation + "' takes " +
                               (info->argumentKind() == ValueKind::None
                                    ? std::string("no argument")
                                    : std::string("a ") + ValueKindName(info->argumentKind())) +
                               ", not " + ToString(w.argument));
            // Set last, so a listener that failed a check above does not get a target.
            w.target = ObjectRef(found);
            return true;
        });
        r.Pop();
    }
    return true;
}

void WriteWired(const std::vector<WiredListener>& in, nlohmann::json& j, const FieldWriter& w) {
    j = nlohmann::json::array();
    for (const auto& l : in) {
        nlohmann::json item;
        Object* t = l.target.get();
        // The cast gives null for a missing target too, so one test covers both cases.
        auto* c = dynamic_cast<Component*>(t);
        // A listener whose target is gone is written with a null target (never a string made
        // from a null pointer).
        if (c)
            item["target"] = w.PathOf(&c->sceneObject());
        else
            item["target"] = nullptr;
        if (t) item["component"] = t->Type().name();
        item["operation"] = l.operation;
        // An empty argument matches none of these branches and the key is left out, which
        // ReadWired reads back as an empty Value.
        if (l.passEventValue)
            item["dynamic"] = true;
        else if (auto b = l.argument.get_if<bool>())
            item["argument"] = *b;
        else if (auto i = l.argument.get_if<int>())
            item["argument"] = *i;
        else if (auto f = l.argument.get_if<float>())
            item["argument"] = *f;
        else if (auto s = l.argument.get_if<std::string>())
            item["argument"] = *s;
        j.push_back(std::move(item));
    }
}

void RemapWired(std::vector<WiredListener>& in, const ObjectRemap& m) {
    for (auto& l : in)
        if (Object* t = l.target.get()) l.target = ObjectRef(m.Map(t));
}

}  // namespace engine::detail
