#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"

namespace engine::audio {
class AudioClip;
}

namespace engine::resources {

using Json = nlohmann::ordered_json;

class Template;

/// What a field setter sees while a template is instantiated: the template's name, the field, and
/// a way to resolve `{"path": "A/B"}` and `{"path": "A/B", "component": "Type"}` references
/// against the tree being built (paths are relative to the template's root; "" is the root).
class FieldContext {
  public:
    const std::string& templateName() const { return templateName_; }
    const std::string& fieldName() const { return fieldName_; }
    /// The object a reference names; null (and the field fails) when the path is missing.
    GameObject* ResolveObject(const Json& ref);
    /// The component of the referenced object whose registered type name is `typeName`.
    Component* ResolveComponent(const Json& ref, const std::string& typeName);
    /// Marks the field as failed; `why` goes into the log line.
    void Fail(std::string why);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    friend class Template;
    friend struct Instantiation;
    GameObject* root_ = nullptr;
    std::string templateName_;
    std::string fieldName_;
    std::string error_;
    GameObject* boundObject_ = nullptr;  // what the last reference resolved to
};

/// Reads a JSON value into a field. Supported: bool, integers, float, double, std::string, Vec2
/// ([x, y]), Vec3 ([x, y, z?]), Color ("#RRGGBB", "#RRGGBBAA" or [r, g, b, a?] in 0..1),
/// std::shared_ptr<Sprite> ("Atlas/Path:frame" or a texture path), std::shared_ptr<AudioClip>
/// (a clip path). Returns false with `why` set on a type mismatch or a missing resource.
bool ReadValue(const Json& value, bool& out, std::string& why);
bool ReadValue(const Json& value, int& out, std::string& why);
bool ReadValue(const Json& value, int64_t& out, std::string& why);
bool ReadValue(const Json& value, float& out, std::string& why);
bool ReadValue(const Json& value, double& out, std::string& why);
bool ReadValue(const Json& value, std::string& out, std::string& why);
bool ReadValue(const Json& value, Vec2& out, std::string& why);
bool ReadValue(const Json& value, Vec3& out, std::string& why);
bool ReadValue(const Json& value, Color& out, std::string& why);
bool ReadValue(const Json& value, std::shared_ptr<Sprite>& out, std::string& why);
bool ReadValue(const Json& value, std::shared_ptr<audio::AudioClip>& out, std::string& why);

bool ParseColor(const Json& value, Color& out);

/// One component type known to templates: how to add it to an object and how to set each of its
/// named fields.
struct ComponentType {
    using Setter = std::function<void(Component&, const Json&, FieldContext&)>;
    std::string name;
    std::function<Component*(GameObject&)> add;
    /// Finds the type's component on an object (for references).
    std::function<Component*(const GameObject&)> find;
    std::unordered_map<std::string, Setter> fields;
    /// Load-time checks of value fields (a type mismatch, a missing sprite or clip).
    std::unordered_map<std::string, std::function<bool(const Json&, std::string&)>> checks;
    /// Field names that are references (their targets are recorded as bindings).
    std::vector<std::string> references;
};

/// A reference field filled by a template, kept so tools (the automation) can address an object
/// as "Type.field".
struct Binding {
    Handle<Component> owner;
    std::string typeName;
    std::string field;
    Handle<GameObject> target;
};

/// Every binding made by instantiations that is still alive. Application-scoped.
class BindingTable {
  public:
    static BindingTable& Current();
    void Add(Binding b);
    /// The live target of "Type.field" (the most recent instantiation first); null when none.
    /// Chains go on from the object reached: "Type.field.other" is the binding "other" of a
    /// component on the target of "Type.field"; an array element is bound as "field[i]", so
    /// "MergeContent.mergeItemStations[2].lvText" reaches one station's level text.
    GameObject* Find(std::string_view typeDotField);
    /// Drops bindings whose owner or target is gone.
    void Compact();
    size_t size() const { return bindings_.size(); }

  private:
    std::vector<Binding> bindings_;
};

/// Chained registration of one component type's fields.
template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    /// A field set by a function of the JSON value.
    TypeBuilder& Field(const std::string& name,
                       std::function<void(T&, const Json&, FieldContext&)> fn) {
        type_.fields[name] = [fn](Component& c, const Json& v, FieldContext& ctx) {
            fn(static_cast<T&>(c), v, ctx);
        };
        return *this;
    }
    /// A data member of a type ReadValue knows.
    template <class V>
    TypeBuilder& Member(const std::string& name, V T::*member) {
        Check<V>(name);
        return Field(name, [member](T& c, const Json& v, FieldContext& ctx) {
            std::string why;
            if (!ReadValue(v, c.*member, why)) ctx.Fail(why);
        });
    }
    /// A value passed to a setter.
    template <class V>
    TypeBuilder& Setter(const std::string& name, std::function<void(T&, V)> set) {
        Field(name, [set](T& c, const Json& v, FieldContext& ctx) {
            std::decay_t<V> value{};
            std::string why;
            if (ReadValue(v, value, why)) {
                set(c, std::move(value));
            } else {
                ctx.Fail(why);
            }
        });
        Check<std::decay_t<V>>(name);
        return *this;
    }
    /// A reference to an object of the same tree.
    TypeBuilder& ObjectRef(const std::string& name, std::function<void(T&, GameObject*)> set) {
        type_.references.push_back(name);
        return Field(name, [set](T& c, const Json& v, FieldContext& ctx) {
            if (v.is_null()) return set(c, nullptr);
            if (GameObject* o = ctx.ResolveObject(v)) set(c, o);
        });
    }
    TypeBuilder& ObjectRef(const std::string& name, Handle<GameObject> T::*member) {
        return ObjectRef(name, [member](T& c, GameObject* o) { c.*member = o; });
    }
    /// A reference to a component (registered as `typeName`) of an object of the same tree.
    template <class C>
    TypeBuilder& ComponentRef(const std::string& name, const std::string& typeName,
                              std::function<void(T&, C*)> set) {
        type_.references.push_back(name);
        return Field(name, [set, typeName](T& c, const Json& v, FieldContext& ctx) {
            if (v.is_null()) return set(c, nullptr);
            Component* found = ctx.ResolveComponent(v, typeName);
            if (!found) return;
            if (auto* typed = dynamic_cast<C*>(found)) {
                set(c, typed);
            } else {
                ctx.Fail("component is not a " + typeName);
            }
        });
    }
    template <class C>
    TypeBuilder& ComponentRef(const std::string& name, const std::string& typeName,
                              Handle<C> T::*member) {
        return ComponentRef<C>(name, typeName, [member](T& c, C* o) { c.*member = o; });
    }
    /// An array of references to components (registered as `typeName`) of the same tree. Each
    /// element is also bound as "name[i]", so tools can address one element of the array.
    template <class C>
    TypeBuilder& ComponentRefArray(const std::string& name, const std::string& typeName,
                                   std::vector<Handle<C>> T::*member) {
        const std::string owner = type_.name;
        return Field(name, [=](T& c, const Json& v, FieldContext& ctx) {
            if (!v.is_array()) return ctx.Fail("expected an array of " + typeName + " references");
            auto& list = c.*member;
            list.clear();
            for (size_t i = 0; i < v.size(); ++i) {
                auto* typed = dynamic_cast<C*>(ctx.ResolveComponent(v[i], typeName));
                if (!typed) return ctx.Fail("element " + std::to_string(i) + " is no " + typeName);
                list.emplace_back(typed);
                BindingTable::Current().Add(Binding{Handle<Component>(&c), owner,
                                                    name + "[" + std::to_string(i) + "]",
                                                    Handle<GameObject>(typed->gameObject())});
            }
        });
    }

  private:
    template <class V>
    void Check(const std::string& name) {
        type_.checks[name] = [](const Json& v, std::string& why) {
            V probe{};
            return ReadValue(v, probe, why);
        };
    }
    ComponentType& type_;
};

/// Component types by name. Application-scoped; every layer registers its own types at start-up
/// (before templates load). Reach it through TypeRegistry::Current().
class TypeRegistry {
  public:
    static TypeRegistry& Current();

    /// Registers (or replaces) T under `name`. T must be default-constructible.
    template <class T>
    TypeBuilder<T> Register(const std::string& name) {
        static_assert(std::is_base_of_v<Component, T>);
        ComponentType& type = types_[name];
        type = ComponentType{};
        type.name = name;
        type.add = [](GameObject& o) -> Component* {
            if (auto* existing = o.GetComponent<T>()) return existing;
            return o.AddComponent<T>();
        };
        type.find = [](const GameObject& o) -> Component* { return o.GetComponent<T>(); };
        return TypeBuilder<T>(type);
    }
    /// Adds fields to a type registered earlier (a subclass's extra fields, a later layer's).
    template <class T>
    TypeBuilder<T> Extend(const std::string& name) {
        return TypeBuilder<T>(types_.at(name));
    }
    const ComponentType* Find(const std::string& name) const;
    bool Has(const std::string& name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;

  private:
    std::unordered_map<std::string, ComponentType> types_;
};

/// A parsed, checked object tree (see docs/templates.md). Made by Template::Parse or
/// Resources::LoadTemplate; immutable; instantiate it any number of times.
class Template {
  public:
    /// Parses and checks `text`. Null, with one log line naming the template and the offending
    /// field, when it is not valid JSON, names an unknown component type or field, or a reference
    /// path that is not in the tree.
    static std::shared_ptr<Template> Parse(const std::string& name, const std::string& text);
    static std::shared_ptr<Template> FromJson(const std::string& name, Json root);

    const std::string& name() const { return name_; }
    const Json& root() const { return root_; }

    /// Builds the tree under `parent` (null: the root of the active scene). Awake and OnEnable
    /// run during the call for the active objects, Start before their next update. Null, with a
    /// log line and nothing left behind, when a field cannot be set.
    GameObject* Instantiate(Transform* parent = nullptr) const;

  private:
    Template(std::string name, Json root) : name_(std::move(name)), root_(std::move(root)) {}
    std::string name_;
    Json root_;
};

/// Fills a scene from a scene file `{"objects": [node, ...]}` (nodes as in templates; a node
/// `{"template": "Path"}` instantiates that template). Returns false when the file is invalid.
bool LoadSceneFile(const std::string& sceneName, const std::string& text);
/// The same with the file already parsed.
bool LoadSceneJson(const std::string& sceneName, const Json& doc);

/// What a scene file asks of the font: the glyphs its texts will show.
using SceneGlyphs = std::function<std::vector<text::GlyphRequest>(const Json& sceneDoc)>;

/// Starts reading and parsing the files of these scenes on a worker thread, in order, and
/// making the glyphs `glyphs` names for each (with a font library of the worker's own), so that
/// a scene built later finds its file parsed and its text ready: the scene-file loader waits
/// for the scene's share, takes its glyphs into the application's font library and builds from
/// it. A scene already asked for, or without a file, is left out. Main thread; the worker
/// touches nothing of the application's but the start-up trace it is handed.
void PrefetchScenes(const std::vector<std::string>& names, SceneGlyphs glyphs = {});

/// Installs the scene-file loader for "scenes/<Name>.json" under the resource root.
void InstallSceneFileLoader();

}  // namespace engine::resources
