/*
 * Turns scene JSON into sleeping objects in a World, wakes them on request, and writes an object
 * tree back out as JSON. A build parses the text, creates the template and root hierarchies, and
 * queues references as fixups, which are resolved and applied once the whole document stands. The
 * first fault stops the work and the objects built so far are discarded. A good build hands its
 * templates and roots to a BuiltScene, which discards them on destruction unless Start has stored
 * the templates and woken the roots. One path stack supplies the JSON location for errors and
 * fixups.
 */
#include "engine/scene/scene_loader.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/scene/asset.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/lifecycle.h"

namespace engine {

using nlohmann::json;

namespace detail {

// Checks only the shape; the target is looked up after the whole document is built, so a reference
// may name an object that comes later in the file. Null queues nothing and leaves the field as it
// is. An empty string is refused because Resolve would take it as the referring object itself.
bool ReadReference(const json& j, FieldReader& r, FieldReader::Apply apply) {
    if (j.is_null()) return true;
    if (!j.is_string() || j.get<std::string>().empty())
        return r.Fail("expected a reference path (a string) or null");
    r.ResolveLater(j.get<std::string>(), std::move(apply));
    return true;
}

void WriteReference(json& j, const Object* target, const FieldWriter& w) {
    if (!target) {
        j = nullptr;
        return;
    }
    // A reference to a component is written as the path of the object that holds it.
    const SceneObject* so = dynamic_cast<const SceneObject*>(target);
    if (!so)
        if (auto* c = dynamic_cast<const Component*>(target)) so = &c->sceneObject();
    j = w.PathOf(so);
}

std::string ComponentTypeName(const TypeInfo* type) {
    return type ? type->name() : "component";
}

}  // namespace detail

// What a build made; discarded unrun unless started.
struct BuiltScene::Parts {
    World* world = nullptr;
    bool ok = false;
    std::string error;
    std::vector<Ref<SceneObject>> templates, roots;

    // Acts for a build that was never started. Start empties both lists first and a failed build
    // never fills them, so only sleeping objects reach DiscardUnborn.
    ~Parts() {
        for (const Ref<SceneObject>& t : templates)
            if (t) Lifecycle::DiscardUnborn(*t);
        for (const Ref<SceneObject>& r : roots)
            if (r) Lifecycle::DiscardUnborn(*r);
    }
};

// Builds a scene file into a World; on any error everything built is discarded unrun.
class SceneLoaderImpl : public FieldReader {
  public:
    SceneLoaderImpl(World& world, std::string file) : world_(world), file_(std::move(file)) {}

    // Parses and builds the whole file asleep; on any fault discards what it built.
    BuiltScene Build(std::string_view text) {
        auto parts = std::make_unique<BuiltScene::Parts>();
        parts->world = &world_;
        // Must outlive BuildDocument: templateDefs_ keeps pointers into this document, and
        // instances are rebuilt from them.
        json doc;
        try {
            doc = json::parse(text.begin(), text.end());
        } catch (const json::parse_error& e) {
            // This handler has to precede the general one: parse_error derives from
            // json::exception, and the byte position would be lost there.
            parts->error = file_ + ": invalid JSON at byte " + std::to_string(e.byte) + ": " +
                           ShortParseMessage(e.what());
            Log::Error(parts->error);
            return BuiltScene(std::move(parts));
        } catch (const json::exception& e) {
            // A number beyond double's range ("1e999") is refused by the reader after parsing.
            const std::string what = e.what();
            // Cuts the library's bracketed tag: "[json.exception.out_of_range.406] number
            // overflow" becomes "number overflow", the + 2 below stepping over "] ".
            const auto text = what.find("] ");
            parts->error = file_ + ": invalid JSON: " +
                           (text == std::string::npos ? what : what.substr(text + 2));
            Log::Error(parts->error);
            return BuiltScene(std::move(parts));
        }
        bool ok;
        {
            // The scope covers both building and resolving, so neither wakes anything. ResolveAll
            // is skipped when the document failed, as its fixups would be incomplete.
            Lifecycle::BuildScope asleep(world_);
            ok = BuildDocument(doc) && ResolveAll();
        }
        if (!ok) {
            // A root that failed halfway is not in these lists, since Abandon has discarded it,
            // and parts holds no objects yet, so nothing is discarded twice.
            for (SceneObject* t : templates_) Lifecycle::DiscardUnborn(*t);
            for (SceneObject* r : roots_) Lifecycle::DiscardUnborn(*r);
            parts->error = error_;
            Log::Error(error_);
            return BuiltScene(std::move(parts));
        }
        parts->ok = true;
        for (SceneObject* t : templates_) parts->templates.emplace_back(t);
        for (SceneObject* r : roots_) parts->roots.emplace_back(r);
        return BuiltScene(std::move(parts));
    }

    // FieldReader ---------------------------------------------------------------------------
    bool Fail(std::string_view message) override {
        // Keeps the first error only. The innermost reader fails first, so a vaguer message from
        // its caller, such as the "expected ..." of ReadFields, does not replace it.
        if (error_.empty())
            error_ = file_ + ": " + (overridePath_.empty() ? Pointer() : overridePath_) + ": " +
                     std::string(message);
        return false;
    }
    void Push(std::string_view segment) override { path_.emplace_back(segment); }
    void Pop() override { path_.pop_back(); }
    void ResolveLater(const std::string& path, Apply apply) override {
        // The JSON path and the current object are captured now because both have moved on by the
        // time ResolveAll runs.
        fixups_.push_back({Pointer(), current_, path, std::move(apply)});
    }
    std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path,
                                    bool& failed) override {
        std::string err;
        bool registered = false;
        auto p = AssetLoaders::LoadErased(type, path, err, registered);
        // A null asset is a failure only when a loader is registered for the type; with none
        // registered the caller gets null and failed is false.
        failed = registered && !p;
        if (failed) Fail("cannot load asset '" + path + "': " + err);
        return p;
    }

  private:
    struct Fixup {
        std::string jsonPath;
        SceneObject* from;
        std::string ref;
        Apply apply;
    };

    static std::string ShortParseMessage(const std::string& what) {
        auto pos = what.find("parse error");
        std::string s = pos == std::string::npos ? what : what.substr(pos);
        return s;
    }

    // Joins the path stack into a JSON Pointer, escaping "~" and "/" so that one key cannot look
    // like two segments: objects, 0, a/b gives "/objects/0/a~1b".
    std::string Pointer() const {
        if (path_.empty()) return "/";
        std::string s;
        for (const auto& p : path_) {
            s += '/';
            for (char c : p) {
                if (c == '~')
                    s += "~0";
                else if (c == '/')
                    s += "~1";
                else
                    s += c;
            }
        }
        return s;
    }

    // Keeps Push and Pop paired across the early returns. In "return Fail(...)" the message is
    // built before the Scope is destroyed, so it still includes this segment.
    struct Scope {
        SceneLoaderImpl& l;
        Scope(SceneLoaderImpl& loader, std::string_view seg) : l(loader) { l.Push(seg); }
        ~Scope() { l.Pop(); }
    };

    bool BuildDocument(const json& doc) {
        if (!doc.is_object()) return Fail("expected an object with \"objects\" and \"templates\"");
        // Top-level "name" and "version" are accepted but not read. Other keys are refused, so a
        // misspelt "object" is an error rather than an empty scene.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects" && it.key() != "templates" && it.key() != "name" &&
                it.key() != "version") {
                Scope s(*this, it.key());
                return Fail("unknown key '" + it.key() + "'");
            }
        if (auto t = doc.find("templates"); t != doc.end()) {
            Scope s(*this, "templates");
            if (!t->is_array()) return Fail("expected a list of templates");
            // This first pass only records definitions, so that a template may use one standing
            // later in the list; the second pass builds them.
            for (std::size_t i = 0; i < t->size(); ++i) {
                Scope si(*this, std::to_string(i));
                const json& def = (*t)[i];
                if (!def.is_object()) return Fail("expected an object");
                auto n = def.find("name");
                if (n == def.end() || !n->is_string() || n->get<std::string>().empty()) {
                    Scope sn(*this, "name");
                    return Fail("a template needs a name");
                }
                std::string name = n->get<std::string>();
                if (templateDefs_.count(name)) {
                    Scope sn(*this, "name");
                    return Fail("a second template named '" + name + "'");
                }
                // Keeps the place of the definition, such as "/templates/2", for BuildInstance to
                // report errors against.
                templateDefs_[name] = {&def, Pointer()};
            }
            for (std::size_t i = 0; i < t->size(); ++i) {
                Scope si(*this, std::to_string(i));
                const json& def = (*t)[i];
                // The first pass has checked that this key exists and is a string, which
                // operator[] on a const json relies on.
                std::string name = def["name"].get<std::string>();
                // Marks the template as under construction, so that using it inside its own
                // definition, directly or through others, is caught as a cycle.
                building_.push_back(name);
                SceneObject* root = BuildObject(def, nullptr);
                building_.pop_back();
                if (!root) return false;
                templates_.push_back(root);
                templateRoots_[name] = root;
            }
        }
        if (auto o = doc.find("objects"); o != doc.end()) {
            Scope s(*this, "objects");
            if (!o->is_array()) return Fail("expected a list of objects");
            for (std::size_t i = 0; i < o->size(); ++i) {
                Scope si(*this, std::to_string(i));
                SceneObject* root = BuildObject((*o)[i], nullptr);
                if (!root) return false;
                roots_.push_back(root);
            }
        }
        return true;
    }

    // Creates one object (and its subtree); null after Fail.
    SceneObject* BuildObject(const json& j, Transform* parent) {
        if (!j.is_object()) {
            Fail("expected an object");
            return nullptr;
        }
        static const std::set<std::string> kKeys = {
            "name", "active", "persistent", "transform", "components", "children", "template"};
        // Keys are checked before anything is created, so a return from here has no object to
        // abandon.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kKeys.count(it.key())) {
                Scope s(*this, it.key());
                Fail("unknown key '" + it.key() + "'");
                return nullptr;
            }
        SceneObject* obj = nullptr;
        if (auto t = j.find("template"); t != j.end()) {
            Scope s(*this, "template");
            if (!t->is_string()) {
                Fail("expected a template name");
                return nullptr;
            }
            // The template's tree is built first and the keys below are applied on top of it:
            // name, active and transform settings override, while components and children are
            // added to those the template has.
            obj = BuildInstance(t->get<std::string>(), parent);
            if (!obj) return nullptr;
        } else {
            obj = world_.CreateObject("Object", parent);  // named below
        }
        // Without this key an instance keeps the name it was built with and a plain object stays
        // "Object".
        if (auto n = j.find("name"); n != j.end() && n->is_string())
            obj->SetName(n->get<std::string>());
        else if (n != j.end()) {
            Scope s(*this, "name");
            Fail("expected a string");
            return Abandon(obj, parent);
        }
        if (auto a = j.find("active"); a != j.end()) {
            Scope s(*this, "active");
            if (!a->is_boolean()) {
                Fail("expected a bool");
                return Abandon(obj, parent);
            }
            obj->SetActive(a->get<bool>());
        }
        if (auto p = j.find("persistent"); p != j.end()) {
            Scope s(*this, "persistent");
            if (!p->is_boolean()) {
                Fail("expected a bool");
                return Abandon(obj, parent);
            }
            if (parent && p->get<bool>()) {
                Fail("only a root object can be persistent");
                return Abandon(obj, parent);
            }
            obj->SetPersistent(p->get<bool>());
        }
        if (auto t = j.find("transform"); t != j.end()) {
            Scope s(*this, "transform");
            if (!ReadTransform(*obj, *t)) return Abandon(obj, parent);
        }
        if (auto c = j.find("components"); c != j.end()) {
            Scope s(*this, "components");
            if (!c->is_array()) {
                Fail("expected a list of components");
                return Abandon(obj, parent);
            }
            for (std::size_t i = 0; i < c->size(); ++i) {
                Scope si(*this, std::to_string(i));
                if (!ReadComponent(*obj, (*c)[i])) return Abandon(obj, parent);
            }
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            Scope s(*this, "children");
            if (!ch->is_array()) {
                Fail("expected a list of objects");
                return Abandon(obj, parent);
            }
            for (std::size_t i = 0; i < ch->size(); ++i) {
                Scope si(*this, std::to_string(i));
                if (!BuildObject((*ch)[i], &obj->transform())) return Abandon(obj, parent);
            }
        }
        return obj;
    }

    // On failure below a root the partial object is discarded with its parent's tree; a failed
    // root must be discarded here since the caller never records it.
    SceneObject* Abandon(SceneObject* obj, Transform* parent) {
        if (!parent) Lifecycle::DiscardUnborn(*obj);
        return nullptr;
    }

    SceneObject* BuildInstance(const std::string& name, Transform* parent) {
        // A definition in this file wins over a World template of the same name.
        auto def = templateDefs_.find(name);
        if (def == templateDefs_.end()) {
            if (SceneObject* existing = world_.FindTemplate(name)) {
                // A template of a scene loaded earlier: a registry-driven copy.
                SceneObject* copy = Instantiate(*existing, parent);
                return copy;
            }
            Fail("unknown template '" + name + "'");
            return nullptr;
        }
        // If A uses B and B uses A, building_ holds A, B when A is asked for again, and the
        // message reads "A -> B -> A".
        for (std::size_t i = 0; i < building_.size(); ++i)
            if (building_[i] == name) {
                std::string cycle;
                for (std::size_t k = i; k < building_.size(); ++k) cycle += building_[k] + " -> ";
                Fail("template cycle: " + cycle + name);
                return nullptr;
            }
        // Build the template's definition in place: references inside it resolve relative to
        // this copy, so they point into the copy.
        auto savedPath = path_;
        path_.clear();
        std::string p = def->second.pointer;
        // Starts at 1 to skip the leading slash: "/templates/2" yields the segments templates and
        // 2. Neither can contain "~" or "/", so there is no escape to undo.
        for (std::size_t pos = 1; pos < p.size();) {
            auto next = p.find('/', pos);
            path_.push_back(p.substr(pos, next - pos));
            pos = next == std::string::npos ? p.size() : next + 1;
        }
        building_.push_back(name);
        SceneObject* obj = BuildObject(*def->second.def, parent);
        building_.pop_back();
        path_ = savedPath;
        return obj;
    }

    bool ReadTransform(SceneObject& obj, const json& j) {
        if (!j.is_object()) return Fail("expected an object of transform settings");
        if (auto t = j.find("type"); t != j.end()) {
            Scope s(*this, "type");
            if (!t->is_string()) return Fail("expected a type name");
            const TypeInfo* type = TypeRegistry::Find(t->get<std::string>());
            if (!type) return Fail("unknown type '" + t->get<std::string>() + "'");
            if (!type->IsA(Transform::StaticType()))
                return Fail("'" + type->name() + "' is not a transform type");
            // A transform is added only when the named type differs from the present one. The
            // object is asked for its transform again below, so the settings go to the one it has
            // by then.
            if (type != &obj.transform().Type()) {
                if (!type->CanCreate()) return Fail("'" + type->name() + "' cannot be created");
                obj.AddComponent(*type);
            }
        }
        return ReadFields(obj, obj.transform(), j, true);
    }

    bool ReadComponent(SceneObject& obj, const json& j) {
        if (!j.is_object()) return Fail("expected a component object with a \"type\"");
        auto t = j.find("type");
        if (t == j.end()) return Fail("a component needs a \"type\"");
        const TypeInfo* type;
        {
            // The inner block drops the "type" segment before the settings are read; otherwise it
            // would appear in their error paths.
            Scope s(*this, "type");
            if (!t->is_string()) return Fail("expected a type name");
            type = TypeRegistry::Find(t->get<std::string>());
            if (!type) return Fail("unknown component type '" + t->get<std::string>() + "'");
            if (type->IsA(Transform::StaticType()))
                return Fail("set transforms with the object's \"transform\"");
            if (!type->IsA(Component::StaticType()) || !type->CanCreate())
                return Fail("'" + type->name() + "' is not a component type that can be created");
        }
        Component* c = obj.AddComponent(*type);
        if (!c) return Fail("could not add '" + type->name() + "'");
        return ReadFields(obj, *c, j, true);
    }

    bool ReadFields(SceneObject& obj, Component& c, const json& j, bool skipType) {
        // A json object iterates in key order, not file order, so "enabled" is applied before
        // "speed" wherever they stand in the file.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (skipType && it.key() == "type") continue;
            Scope s(*this, it.key());
            const FieldInfo* f = c.Type().FindField(it.key());
            if (!f) return Fail(c.Type().name() + " has no setting '" + it.key() + "'");
            // ResolveLater takes the starting object of a relative reference from here, so this
            // must be set before Read.
            current_ = &obj;
            if (!f->Read(c, it.value(), *this)) return Fail("expected " + f->typeName());
        }
        return true;
    }

    // ---- references ----------------------------------------------------------------------
    SceneObject* ChildByName(SceneObject& o, std::string_view name) const {
        // Looks at direct children only; among equal names the first one wins.
        for (Transform* c : o.transform().children())
            if (c->sceneObject().name() == name) return &c->sceneObject();
        return nullptr;
    }

    // The root named `name`: this file's roots first, then the World's.
    SceneObject* RootByName(std::string_view name) const {
        // This list is complete because references are resolved only after BuildDocument has
        // succeeded.
        for (SceneObject* root : roots_)
            if (root->name() == name) return root;
        for (SceneObject* root : world_.RootObjects(true))
            if (root->name() == name) return root;
        return nullptr;
    }

    // Follows "a/b", "..", "." from `o`; ".." above a root reaches the scene level, where the
    // next name picks a root.
    SceneObject* Descend(SceneObject* o, std::string_view rest) const {
        // From a child of root A, "../../B" goes to A, then to the scene level, where o is null,
        // then to root B. A path that ends at the scene level, or climbs above it, gives null.
        bool sceneLevel = false;
        while ((o || sceneLevel) && !rest.empty()) {
            auto s = rest.find('/');
            std::string_view seg = rest.substr(0, s);
            rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
            // Empty segments count as ".", so "a//b" equals "a/b".
            if (seg.empty() || seg == ".") continue;
            if (sceneLevel) {
                if (seg == "..") return nullptr;
                o = RootByName(seg);
                sceneLevel = false;
            } else if (seg == "..") {
                Transform* p = o->transform().parent();
                o = p ? &p->sceneObject() : nullptr;
                sceneLevel = !p;
            } else {
                o = ChildByName(*o, seg);
            }
        }
        return sceneLevel ? nullptr : o;
    }

    SceneObject* Resolve(SceneObject* from, const std::string& ref) const {
        std::string_view r = ref;
        if (r.rfind("template:", 0) == 0) {
            // Drops "template:", which is 9 characters; "template:Card/Icon" then splits into the
            // name Card and the rest Icon.
            r.remove_prefix(9);
            auto s = r.find('/');
            std::string name(r.substr(0, s));
            std::string_view rest =
                s == std::string_view::npos ? std::string_view{} : r.substr(s + 1);
            SceneObject* root = nullptr;
            if (auto it = templateRoots_.find(name); it != templateRoots_.end())
                root = it->second;
            else
                root = world_.FindTemplate(name);
            // An unknown template leaves root null, and Descend then returns null whatever the
            // rest is.
            return Descend(root, rest);
        }
        if (!r.empty() && r.front() == '/') {
            r.remove_prefix(1);
            auto s = r.find('/');
            std::string_view first = r.substr(0, s);
            std::string_view rest =
                s == std::string_view::npos ? std::string_view{} : r.substr(s + 1);
            SceneObject* root = RootByName(first);
            return root ? Descend(root, rest) : nullptr;
        }
        return Descend(from, r);
    }

    bool ResolveAll() {
        for (std::size_t i = 0; i < fixups_.size(); ++i) {
            Fixup& f = fixups_[i];
            // While this is set, Fail reports it instead of path_, which no longer describes the
            // field being resolved.
            overridePath_ = f.jsonPath;
            SceneObject* target = Resolve(f.from, f.ref);
            // Finding an object is not enough: apply may still refuse the target, and either
            // failure ends the build.
            bool ok = target ? f.apply(*target, *this) : Fail("dangling reference '" + f.ref + "'");
            overridePath_.clear();
            if (!ok) return false;
        }
        return true;
    }

    struct TemplateDef {
        const json* def;
        std::string pointer;
    };

    World& world_;
    std::string file_;
    // Unescaped segments from the document root to the value being read.
    std::vector<std::string> path_;
    std::string overridePath_;
    std::string error_;
    std::vector<Fixup> fixups_;
    SceneObject* current_ = nullptr;
    // Completed hierarchies only, in file order; a hierarchy still under construction is not
    // listed.
    std::vector<SceneObject*> roots_, templates_;
    std::map<std::string, TemplateDef> templateDefs_;
    // Targets for "template:" references within this file, needed because the World receives these
    // templates only in Start.
    std::map<std::string, SceneObject*> templateRoots_;
    // Names of the templates being built, outermost first; BuildInstance searches it for cycles.
    std::vector<std::string> building_;
};

namespace {
bool ReadFile(const std::string& path, std::string& text) {
    // Binary mode avoids newline translation, so the byte offset in a parse error matches the file
    // on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}
}  // namespace

BuiltScene::BuiltScene(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

BuiltScene::BuiltScene(BuiltScene&&) noexcept = default;
// Replacing a scene deletes the Parts it held, which discards that scene if it was not started.
// These members are defaulted here because deleting Parts needs its full definition.
BuiltScene& BuiltScene::operator=(BuiltScene&&) noexcept = default;
BuiltScene::~BuiltScene() = default;

bool BuiltScene::ok() const {
    return parts_ && parts_->ok;
}

const std::string& BuiltScene::error() const {
    // A started or moved-from scene has no parts, and the returned reference still needs a string
    // that outlives the call.
    static const std::string kNone;
    return parts_ ? parts_->error : kNone;
}

SceneLoadResult BuiltScene::Start() {
    SceneLoadResult result;
    // A repeated start ends here, with ok false and an empty error; a failed build returns its
    // error just below.
    if (!parts_) return result;
    result.error = parts_->error;
    if (!parts_->ok) return result;
    // The lists are moved out before parts_ is reset, so the destructor of Parts finds them empty
    // and does not discard the objects about to wake.
    std::vector<Ref<SceneObject>> templates = std::move(parts_->templates),
                                  roots = std::move(parts_->roots);
    World& world = *parts_->world;
    parts_.reset();  // started: nothing left to discard
    // Templates go in before any root wakes, so code that runs on waking finds them in the World.
    for (const Ref<SceneObject>& t : templates)
        if (t) world.AddTemplate(*t);
    // Each Ref is tested at its own turn, as waking one root runs code that could destroy a later
    // one; such a root is neither woken nor listed.
    for (const Ref<SceneObject>& r : roots)
        if (r) {
            Lifecycle::RefreshActive(*r);
            result.roots.push_back(r.get());
        }
    result.ok = true;
    return result;
}

BuiltScene SceneLoader::Build(World& world, const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) {
        auto parts = std::make_unique<BuiltScene::Parts>();
        parts->world = &world;
        parts->error = path + ": cannot read the file";
        Log::Error(parts->error);
        return BuiltScene(std::move(parts));
    }
    return BuildText(world, text, path);
}

BuiltScene SceneLoader::BuildText(World& world, std::string_view json,
                                  const std::string& fileName) {
    // The loader lives only for this call, along with its fixups and definitions; the result
    // carries the objects or the error.
    SceneLoaderImpl impl(world, fileName);
    return impl.Build(json);
}

SceneLoadResult SceneLoader::LoadFile(World& world, const std::string& path) {
    // A failed build needs no check here: Start passes its error on and wakes nothing.
    return Build(world, path).Start();
}

SceneLoadResult SceneLoader::LoadText(World& world, std::string_view json,
                                      const std::string& fileName) {
    return BuildText(world, json, fileName).Start();
}

namespace {

// Writes references as absolute paths such as "/Card/Icon", which Resolve follows from the scene's
// roots, so they do not depend on which object holds the reference.
class PathWriter : public FieldWriter {
  public:
    std::string PathOf(const Object* target) const override {
        auto* so = dynamic_cast<const SceneObject*>(target);
        if (!so)
            if (auto* c = dynamic_cast<const Component*>(target)) so = &c->sceneObject();
        return so ? "/" + so->PathName() : std::string();
    }
};

json DumpTree(const SceneObject& o, const PathWriter& w) {
    json j;
    j["name"] = o.name();
    if (!o.activeSelf()) j["active"] = false;
    json t = json::object();
    t["type"] = o.transform().Type().name();
    // Indexing creates an empty entry under the field's name, which Write then fills.
    for (const FieldInfo* f : o.transform().Type().AllFields())
        f->Write(o.transform(), t[f->name()], w);
    j["transform"] = t;
    json comps = json::array();
    for (const auto& c : o.components()) {
        // The transform has its own section above, and ReadComponent refuses transform types in
        // this list.
        if (c.get() == &o.transform()) continue;
        json cj;
        cj["type"] = c->Type().name();
        for (const FieldInfo* f : c->Type().AllFields()) f->Write(*c, cj[f->name()], w);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = comps;
    json children = json::array();
    for (Transform* c : o.transform().children()) children.push_back(DumpTree(c->sceneObject(), w));
    if (!children.empty()) j["children"] = children;
    return j;
}

}  // namespace

std::string DumpObject(const SceneObject& object) {
    PathWriter w;
    return DumpTree(object, w).dump(2);
}

}  // namespace engine
