/*
 * Turns JSON object trees into live game objects in two stages. Parse and FromJson run a Checker
 * over the whole tree, and FromJson builds a Template only once that passes, so later code reads
 * members without testing their kinds again. Instantiate creates an inactive tree, queues its
 * components, and sets their fields after the last object exists, since a reference may name a
 * node that comes later. The ReadValue overloads convert single JSON values and put the reason for
 * a refusal in `why`. Reference fields that resolve an object are also recorded in BindingTable,
 * which finds live objects by names such as "Type.field".
 */
#include "engine/resources/Template.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"

namespace engine::resources {

namespace {

// Limits how many templates may sit inside one another; CollectPaths also derives its limit on
// child depth from it, 16 * 16 = 256 levels.
constexpr int kMaxNesting = 16;

// Members starting with '_' or "//" are notes for people: the checker accepts them on nodes and
// components, and ApplyFields skips them. An empty key is not a note, so it is reported as
// unknown.
bool IsComment(const std::string& key) {
    return !key.empty() && (key[0] == '_' || key.rfind("//", 0) == 0);
}

// The closed list of node members. CheckNode refuses names outside it, so a misspelt "postion" is
// an error rather than silently ignored; a new member has to be added here as well as in
// BuildBody.
const std::set<std::string>& NodeKeys() {
    static const std::set<std::string> keys = {"name",       "active",   "tag",     "layer",
                                               "position",   "rotation", "scale",   "rect",
                                               "components", "children", "template"};
    return keys;
}

// A reference is written either as "Panel/Icon" or as {"path": "Panel/Icon"}. Other shapes give
// the marker below, which ResolveObject compares against literally, so the two must change
// together.
std::string RefPath(const Json& ref) {
    if (ref.is_string()) return ref.get<std::string>();
    if (ref.is_object() && ref.contains("path") && ref["path"].is_string())
        return ref["path"].get<std::string>();
    return "\x01";  // never a valid path
}

/// The name of the root object of the template at `path` when its root has no name: the last
/// segment of the path (a name never holds a slash, or paths through it could not be found).
std::string DefaultRootName(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is kept;
    // "ui/Shop" gives "Shop".
    return path.substr(path.rfind('/') + 1);
}

/// The name a child node's object gets: its own, else its nested template's root name. The
/// checker's paths and the instantiated objects must agree on it.
std::string NodeName(const Json& c) {
    if (c.contains("name") && c["name"].is_string()) return c["name"].get<std::string>();
    if (c.contains("template") && c["template"].is_string()) {
        const std::string path = c["template"].get<std::string>();
        auto nested = Resources::Current().LoadTemplate(path);
        if (nested && nested->root().contains("name") && nested->root()["name"].is_string())
            return nested->root()["name"].get<std::string>();
        // Also reached when the nested template fails to load; during checking, CollectPaths then
        // reports that failure for the same node.
        return DefaultRootName(path);
    }
    return "GameObject";
}

// The root's own path is empty, so its children get no leading slash: "Panel" under the root, then
// "Panel/Icon" below it.
std::string Join(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

/// Checks one template tree; the first problem found is reported.
class Checker {
  public:
    explicit Checker(std::string name) : name_(std::move(name)) {}

    // The order of the two passes matters: CheckNode tests references against paths_, which must
    // already hold the whole tree, and it walks "children" relying on CollectPaths having proved
    // that they are lists of objects.
    bool Run(const Json& root) {
        if (!root.is_object()) return Fail("the root is not an object");
        if (!CollectPaths(root, "", 0)) return false;
        return CheckNode(root, "", 0);
    }
    const std::string& error() const { return error_; }

  private:
    // Keeps only the first reason, so callers can return Fail(...) at every level without hiding
    // the original cause.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    bool CollectPaths(const Json& node, const std::string& path, int depth) {
        if (depth > kMaxNesting * 16) return Fail("the tree is nested too deeply");
        // Being a set, paths_ holds one entry for siblings that share a name; it can tell that a
        // path exists, not how many objects have it.
        paths_.insert(path);
        if (node.contains("template")) {
            if (!node["template"].is_string())
                return Fail("\"template\" at '" + path + "' is not a text");
            if (nesting_ >= kMaxNesting) return Fail("templates nest too deeply at '" + path + "'");
            auto nested = Resources::Current().LoadTemplate(node["template"].get<std::string>());
            if (!nested)
                return Fail("nested template '" + node["template"].get<std::string>() + "' at '" +
                            path + "' is missing or invalid");
            ++nesting_;
            // A nested template's root merges into this node, so its children are listed under
            // this node's path: a child "Icon" of a template placed at "Panel" becomes
            // "Panel/Icon". This lets the outer tree refer to objects inside the nested one.
            bool ok = CollectChildren(nested->root(), path, depth);
            --nesting_;
            if (!ok) return false;
        }
        return CollectChildren(node, path, depth);
    }

    bool CollectChildren(const Json& node, const std::string& path, int depth) {
        if (!node.contains("children")) return true;
        const Json& children = node["children"];
        if (!children.is_array()) return Fail("\"children\" of '" + path + "' is not a list");
        for (const Json& c : children) {
            if (!c.is_object()) return Fail("a child of '" + path + "' is not an object");
            if (!CollectPaths(c, Join(path, NodeName(c)), depth + 1)) return false;
        }
        return true;
    }

    // Checks the members written on this node and its children. The content of a nested template
    // is not walked here; only its paths were collected.
    bool CheckNode(const Json& node, const std::string& path, int depth) {
        const std::string at = path.empty() ? "the root" : "'" + path + "'";
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!NodeKeys().count(it.key()) && !IsComment(it.key()))
                return Fail("unknown member \"" + it.key() + "\" at " + at);
        }
        if (node.contains("name") && !node["name"].is_string())
            return Fail("\"name\" at " + at + " is not a text");
        if (node.contains("active") && !node["active"].is_boolean())
            return Fail("\"active\" at " + at + " is not true or false");
        if (node.contains("tag") && !node["tag"].is_string())
            return Fail("\"tag\" at " + at + " is not a text");
        if (node.contains("layer") && !node["layer"].is_number_integer())
            return Fail("\"layer\" at " + at + " is not an integer");
        std::string why;
        // Scratch targets: only the success of the conversion counts here, and BuildBody reads the
        // values again.
        Vec3 v;
        float f;
        if (node.contains("position") && !ReadValue(node["position"], v, why))
            return Fail("\"position\" at " + at + ": " + why);
        if (node.contains("scale") && !ReadValue(node["scale"], v, why))
            return Fail("\"scale\" at " + at + ": " + why);
        if (node.contains("rotation") && !ReadValue(node["rotation"], f, why))
            return Fail("\"rotation\" at " + at + ": " + why);
        if (node.contains("rect")) {
            if (!node["rect"].is_object()) return Fail("\"rect\" at " + at + " is not an object");
            // "rect" is a short form for a RectTransform component, so its members go through the
            // same field checks as a listed component.
            if (!CheckComponent("RectTransform", node["rect"], at)) return false;
        }
        if (node.contains("components")) {
            const Json& comps = node["components"];
            if (!comps.is_array()) return Fail("\"components\" at " + at + " is not a list");
            for (const Json& c : comps) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Fail("a component at " + at + " has no \"type\"");
                if (!CheckComponent(c["type"].get<std::string>(), c, at)) return false;
            }
        }
        if (node.contains("children")) {
            for (const Json& c : node["children"]) {
                const std::string name = NodeName(c);
                if (!CheckNode(c, Join(path, name), depth + 1)) return false;
            }
        }
        return true;
    }

    // Checks one component's members against its registered type without creating the component.
    // `at` is used only in messages.
    bool CheckComponent(const std::string& typeName, const Json& comp, const std::string& at) {
        const ComponentType* type = TypeRegistry::Current().Find(typeName);
        if (!type) return Fail("unknown component type \"" + typeName + "\" at " + at);
        for (auto it = comp.begin(); it != comp.end(); ++it) {
            const std::string& field = it.key();
            if (field == "type" || IsComment(field)) continue;
            if (!type->fields.count(field))
                return Fail("unknown field \"" + typeName + "." + field + "\" at " + at);
            // A field check is optional. Without one, a bad value gets past this point and shows
            // up only when ApplyFields runs the setter.
            if (auto check = type->checks.find(field); check != type->checks.end()) {
                std::string why;
                if (!check->second(it.value(), why))
                    return Fail("field \"" + typeName + "." + field + "\" at " + at + ": " + why);
            }
            const bool isRef = std::find(type->references.begin(), type->references.end(), field) !=
                               type->references.end();
            // A null reference is allowed and skips the path test. Other values must name a path
            // in this tree, counted from its root, whose own path is the empty text.
            if (isRef && !it.value().is_null()) {
                const std::string target = RefPath(it.value());
                if (!paths_.count(target))
                    return Fail("field \"" + typeName + "." + field + "\" at " + at +
                                " names the missing path '" + RefPath(it.value()) + "'");
                const Json& v = it.value();
                // Only the type name is checked here. Whether the target object really has that
                // component is found out by ResolveComponent, once the objects exist.
                if (v.is_object() && v.contains("component")) {
                    if (!v["component"].is_string() ||
                        !TypeRegistry::Current().Has(v["component"].get<std::string>()))
                        return Fail("field \"" + typeName + "." + field + "\" at " + at +
                                    " names an unknown component type");
                }
            }
        }
        return true;
    }

    std::string name_;
    std::string error_;
    std::set<std::string> paths_;
    // Number of nested templates currently open on the walk; it goes up and down around
    // CollectChildren, so siblings don't add up.
    int nesting_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

bool ReadValue(const Json& v, bool& out, std::string& why) {
    // The comma operator stores the message and then returns false; the other overloads use the
    // same form.
    if (!v.is_boolean()) return why = "expected true or false", false;
    out = v.get<bool>();
    return true;
}

bool ReadValue(const Json& v, int64_t& out, std::string& why) {
    if (v.is_number_integer()) {
        out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole-valued floats count as integers, so 3.0 gives 3 and 3.5 is refused. The limit lies
        // just below 2^53, up to which a double holds every integer exactly.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
            out = static_cast<int64_t>(d);
            return true;
        }
    }
    why = "expected an integer";
    return false;
}

// Reads through int64_t first so that a large value is reported instead of cut: 3000000000 is
// above INT32_MAX (2147483647) and gives "integer out of range".
bool ReadValue(const Json& v, int& out, std::string& why) {
    int64_t wide = 0;
    if (!ReadValue(v, wide, why)) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) return why = "integer out of range", false;
    out = static_cast<int>(wide);
    return true;
}

bool ReadValue(const Json& v, double& out, std::string& why) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return why = "expected a number", false;
    out = v.get<double>();
    return true;
}

bool ReadValue(const Json& v, float& out, std::string& why) {
    double d = 0;
    if (!ReadValue(v, d, why)) return false;
    out = static_cast<float>(d);
    return true;
}

bool ReadValue(const Json& v, std::string& out, std::string& why) {
    if (!v.is_string()) return why = "expected a text", false;
    out = v.get<std::string>();
    return true;
}

bool ReadValue(const Json& v, Vec2& out, std::string& why) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return why = "expected [x, y]", false;
    out = {v[0].get<float>(), v[1].get<float>()};
    // Tested after narrowing to float, so a number such as 1e39, finite as a double but infinite
    // as a float, is refused too. `out` has already been written by then, so callers must not use
    // it after a false return.
    if (!std::isfinite(out.x) || !std::isfinite(out.y))
        return why = "expected finite numbers", false;
    return true;
}

bool ReadValue(const Json& v, Vec3& out, std::string& why) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3)
        return why = "expected [x, y] or [x, y, z]", false;
    for (const auto& e : v)
        if (!e.is_number() || !std::isfinite(e.get<double>()))
            return why = "expected numbers", false;
    // A missing third number becomes 0, so [4, 5] reads as (4, 5, 0).
    out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
    return true;
}

// Accepts "#RRGGBB", "#RRGGBBAA" or a list of three or four numbers from 0 to 1; alpha is opaque
// when left out. `out` is written only on success.
bool ParseColor(const Json& v, Color& out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        uint32_t channels[4] = {0, 0, 0, 255};
        // Each pass takes the two digits after position i, skipping the '#'. For "#FF8000" i runs
        // 0, 2, 4 and gives 255, 128 and 0, while channels[3] keeps 255; nine characters add a
        // pass with i = 6 for alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            uint32_t byte = 0;
            for (size_t k = 1; k <= 2; ++k) {
                const char c = s[i + k];
                // Makes room for the next hex digit: "80" gives 8, then 8 * 16 + 0 = 128.
                byte <<= 4;
                if (c >= '0' && c <= '9')
                    byte |= static_cast<uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    byte |= static_cast<uint32_t>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    byte |= static_cast<uint32_t>(c - 'A' + 10);
                else
                    return false;
            }
            channels[i / 2] = byte;
        }
        out = {channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f,
               channels[3] / 255.0f};
        return true;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            const double d = v[i].get<double>();
            // List channels are fractions, not bytes, so [255, 0, 0] is refused.
            if (!std::isfinite(d) || d < 0 || d > 1) return false;
            c[i] = static_cast<float>(d);
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

bool ReadValue(const Json& v, Color& out, std::string& why) {
    if (!ParseColor(v, out))
        return why = "expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]", false;
    return true;
}

// JSON null is a valid way to say "no sprite" and clears `out`; a path that doesn't load is an
// error, so a misspelt name isn't mistaken for an empty field.
bool ReadValue(const Json& v, std::shared_ptr<Sprite>& out, std::string& why) {
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    if (!v.is_string()) return why = "expected a sprite path", false;
    out = Resources::Current().LoadSpriteRef(v.get<std::string>());
    if (!out) return why = "sprite '" + v.get<std::string>() + "' not found", false;
    return true;
}

// Follows the sprite rules: null clears the clip, and a path that doesn't load is an error.
bool ReadValue(const Json& v, std::shared_ptr<audio::AudioClip>& out, std::string& why) {
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    if (!v.is_string()) return why = "expected a clip path", false;
    out = Resources::Current().LoadAudioClip(v.get<std::string>());
    if (!out) return why = "clip '" + v.get<std::string>() + "' not found", false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Registry and bindings

TypeRegistry& TypeRegistry::Current() {
    return App::Current().State<TypeRegistry>();
}

// Returns null for an unknown name. Otherwise the pointer leads into types_, and PendingComponent
// holds it from AddComponent until ApplyFields, so the entry must stay in place that long.
const ComponentType* TypeRegistry::Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, type] : types_) out.push_back(name);
    // Sorting makes the result independent of the container's own order.
    std::sort(out.begin(), out.end());
    return out;
}

BindingTable& BindingTable::Current() {
    return App::Current().State<BindingTable>();
}

void BindingTable::Add(Binding b) {
    // Clears out dead entries now and then instead of on every call: the first time at 512
    // entries, then whenever the size is again a multiple of 256 above 256.
    if (bindings_.size() > 256 && bindings_.size() % 256 == 0) Compact();
    bindings_.push_back(std::move(b));
}

// Follows a dotted name from object to object. "Shop.panel.icon" first takes the target of field
// "panel" on a Shop component, then looks for a field "icon" owned by a component, of whatever
// type, on that object. A name without a dot, an empty first field or a step without a live match
// gives null.
GameObject* BindingTable::Find(std::string_view typeDotField) {
    const size_t dot = typeDotField.find('.');
    if (dot == std::string_view::npos) return nullptr;
    // A binding counts only while its owner exists and its target is active in the hierarchy and
    // not being destroyed.
    auto live = [](const Binding& b) -> GameObject* {
        GameObject* target = b.target.Get();
        if (!b.owner || !target || !target->activeInHierarchy() || target->IsDestroying())
            return nullptr;
        return target;
    };
    const std::string_view type = typeDotField.substr(0, dot);
    std::string_view rest = typeDotField.substr(dot + 1);
    // Cuts the text up to the next dot off `rest`; the last field takes everything and leaves
    // `rest` empty, which ends the walk below.
    auto nextField = [&rest]() {
        const size_t d = rest.find('.');
        std::string_view field = rest.substr(0, d);
        rest = d == std::string_view::npos ? std::string_view{} : rest.substr(d + 1);
        return field;
    };
    const std::string_view first = nextField();
    if (first.empty()) return nullptr;
    GameObject* at = nullptr;
    // Searches from the newest binding back, so the latest instance wins; when its target isn't
    // live, the search goes on to older ones.
    for (auto it = bindings_.rbegin(); it != bindings_.rend() && !at; ++it)
        if (it->typeName == type && it->field == first) at = live(*it);
    while (at && !rest.empty()) {
        const std::string_view field = nextField();
        GameObject* next = nullptr;
        for (auto it = bindings_.rbegin(); it != bindings_.rend() && !next; ++it)
            if (it->field == field && it->owner && it->owner->gameObject() == at) next = live(*it);
        at = next;
    }
    return at;
}

// Drops entries whose owner or target is gone. Targets that are merely inactive stay, since Find
// can return them once they are active again.
void BindingTable::Compact() {
    std::erase_if(bindings_, [](const Binding& b) { return !b.owner || !b.target; });
}

// ---------------------------------------------------------------------------------------------
// Instantiation

GameObject* FieldContext::ResolveObject(const Json& ref) {
    // Finds the object a reference names, starting from root_; an empty path means the root
    // itself. Failures are recorded in the context as well as returned as null.
    const std::string path = RefPath(ref);
    if (path == "\x01") {
        Fail("expected {\"path\": ...}");
        return nullptr;
    }
    GameObject* found = nullptr;
    if (path.empty() || path == ".") {
        found = root_;
    } else if (Transform* t = root_->transform().Find(path)) {
        found = t->gameObject();
    }
    if (!found) Fail("path '" + path + "' is not in the tree");
    // Remembered so that ApplyFields can record the binding after the setter returns.
    boundObject_ = found;
    return found;
}

Component* FieldContext::ResolveComponent(const Json& ref, const std::string& typeName) {
    GameObject* o = ResolveObject(ref);
    if (!o) return nullptr;
    // A "component" member in the reference takes precedence over the type the caller asked for. A
    // type that isn't registered ends in the same error as a component the object lacks.
    std::string wanted = typeName;
    if (ref.is_object() && ref.contains("component") && ref["component"].is_string())
        wanted = ref["component"].get<std::string>();
    const ComponentType* type = TypeRegistry::Current().Find(wanted);
    Component* c = type ? type->find(*o) : nullptr;
    if (!c) Fail("'" + RefPath(ref) + "' has no " + wanted + " component");
    return c;
}

void FieldContext::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
}

// State of one Instantiate call. Build creates all objects and components and only queues their
// fields; ApplyFields then sets them, when every path in the tree can be resolved. Neither cleans
// up after a failure: Instantiate destroys the tree.
struct Instantiation {
    std::string templateName;
    struct PendingComponent {
        GameObject* object;
        Component* component;
        const ComponentType* type;
        // Points into a template's JSON without owning it, so that JSON must stay alive and
        // unchanged until ApplyFields is done.
        const Json* fields;
        GameObject* root;  // the root the component's references resolve against
    };
    std::vector<PendingComponent> pending;
    std::string error;
    int nesting = 0;

    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    // Builds `node` into `object` (already created). `root` is the tree's root for references.
    bool Build(const Json& node, GameObject* object, GameObject* root) {
        // The nested template is built first and the node's own members second, into the same
        // object. The node's name, tag, layer and placement therefore override the template's,
        // while its components and children are added to those already there.
        if (node.contains("template")) {
            if (nesting >= kMaxNesting) return Fail("templates nest too deeply");
            auto nested = Resources::Current().LoadTemplate(node["template"].get<std::string>());
            if (!nested)
                return Fail("nested template '" + node["template"].get<std::string>() +
                            "' is missing");
            ++nesting;
            // The nested template's own references resolve inside its own tree.
            bool ok = BuildBody(nested->root(), object, object);
            --nesting;
            if (!ok) return false;
        }
        return BuildBody(node, object, root);
    }

    bool BuildBody(const Json& node, GameObject* object, GameObject* root) {
        std::string why;
        Transform& t = object->transform();
        if (node.contains("name")) object->SetName(node["name"].get<std::string>());
        if (node.contains("tag")) object->SetTag(node["tag"].get<std::string>());
        if (node.contains("layer")) object->SetLayer(node["layer"].get<int>());
        Vec3 v;
        float f;
        // `why` is not looked at, because the checker has already accepted these values.
        if (node.contains("position") && ReadValue(node["position"], v, why)) t.SetLocalPosition(v);
        if (node.contains("scale") && ReadValue(node["scale"], v, why)) t.SetLocalScale(v);
        if (node.contains("rotation") && ReadValue(node["rotation"], f, why)) t.SetLocalRotation(f);
        // Queued ahead of the listed components, so the rect's fields are set before theirs.
        if (node.contains("rect") && !AddComponent("RectTransform", node["rect"], object, root))
            return false;
        if (node.contains("components")) {
            for (const Json& c : node["components"])
                if (!AddComponent(c["type"].get<std::string>(), c, object, root)) return false;
        }
        if (node.contains("children")) {
            for (const Json& c : node["children"]) {
                GameObject* child = GameObject::Create(NodeName(c), &t);
                if (!Build(c, child, root)) return false;
                // Set after the child's subtree is built. The tree's root is still inactive, so no
                // hooks run yet even for an active child.
                if (c.contains("active")) child->SetActive(c["active"].get<bool>());
            }
        }
        return true;
    }

    bool AddComponent(const std::string& typeName, const Json& fields, GameObject* object,
                      GameObject* root) {
        const ComponentType* type = TypeRegistry::Current().Find(typeName);
        if (!type) return Fail("unknown component type \"" + typeName + "\"");
        Component* c = type->add(*object);
        if (!c) return Fail("component type \"" + typeName + "\" couldn't be added");
        // Fields wait in the queue, since they may refer to objects that Build hasn't created yet.
        pending.push_back({object, c, type, &fields, root});
        return true;
    }

    // Sets the queued fields in the order the components were added and stops at the first
    // failure.
    bool ApplyFields() {
        for (auto& p : pending) {
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const std::string& field = it.key();
                if (field == "type" || IsComment(field)) continue;
                auto setter = p.type->fields.find(field);
                if (setter == p.type->fields.end())
                    return Fail("unknown field \"" + p.type->name + "." + field + "\"");
                // A new context for each field keeps one field's error or resolved object from
                // being taken for the next one's.
                FieldContext ctx;
                ctx.root_ = p.root;
                ctx.templateName_ = templateName;
                ctx.fieldName_ = p.type->name + "." + field;
                try {
                    setter->second(*p.component, it.value(), ctx);
                } catch (const std::exception& e) {
                    ctx.Fail(e.what());
                }
                if (ctx.failed())
                    return Fail("field \"" + ctx.fieldName_ + "\" of '" + p.object->name() +
                                "': " + ctx.error());
                const bool isRef = std::find(p.type->references.begin(), p.type->references.end(),
                                             field) != p.type->references.end();
                // Only declared reference fields that resolved an object are recorded; these are
                // the links BindingTable::Find follows.
                if (isRef && ctx.boundObject_)
                    BindingTable::Current().Add({Handle<Component>(p.component), p.type->name,
                                                 field, Handle<GameObject>(ctx.boundObject_)});
            }
        }
        return true;
    }
};

std::shared_ptr<Template> Template::Parse(const std::string& name, const std::string& text) {
    // With exceptions switched off, bad JSON comes back as a discarded value, which must be caught
    // here to be reported as a syntax error.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        App::Current().console().Error("Template '" + name + "' is not valid JSON");
        return nullptr;
    }
    return FromJson(name, std::move(root));
}

// Checks the tree before wrapping it. Build depends on this: it calls get<...>() on members
// without testing their types.
std::shared_ptr<Template> Template::FromJson(const std::string& name, Json root) {
    Checker checker(name);
    if (!checker.Run(root)) {
        App::Current().console().Error("Template '" + name + "' is invalid: " + checker.error());
        return nullptr;
    }
    return std::shared_ptr<Template>(new Template(name, std::move(root)));
}

GameObject* Template::Instantiate(Transform* parent) const {
    const std::string rootName =
        root_.contains("name") ? root_["name"].get<std::string>() : DefaultRootName(name_);
    GameObject* root = GameObject::Create(rootName, parent);
    // Build the whole tree inactive so that no hook runs before every field is set; activating
    // the root at the end runs Awake and OnEnable for the tree in one go.
    root->SetActive(false);
    Instantiation inst;
    inst.templateName = name_;
    // Fields are applied only when the whole tree was built; after a failed Build the queue may be
    // incomplete.
    bool ok = inst.Build(root_, root, root) && inst.ApplyFields();
    if (!ok) {
        App::Current().console().Error("Template '" + name_ +
                                       "' couldn't be instantiated: " + inst.error);
        // Removes everything built so far, so a failed call leaves no partial tree under `parent`.
        World::DestroyImmediate(root);
        return nullptr;
    }
    // A root without "active" is switched on. With "active": false it stays off, and the tree's
    // hooks don't run yet.
    root->SetActive(!root_.contains("active") || root_["active"].get<bool>());
    return root;
}

}  // namespace engine::resources
