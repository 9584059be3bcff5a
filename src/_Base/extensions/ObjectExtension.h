#pragma once

// Chaining helpers on scene objects and components. Each returns its receiver (typed as it was
// passed, so a chain keeps the concrete component type) and does nothing for a missing receiver.
// Pass `handle.Get()` for objects that may have died: a destroyed object arrives as a missing one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"

namespace BaseFramework {

/// Names of the object layers the templates and the code may use: "Default" is 0, "UI" is 5.
struct LayerNames {
    /// The layer of a name; absent (with a warning) for an unknown name.
    static std::optional<int> NameToLayer(std::string_view name);
};

struct GameObjectExtension {
    using GameObject = engine::GameObject;

    static GameObject* Active(GameObject* go) {
        if (go) go->SetActive(true);
        return go;
    }
    static GameObject* Inactive(GameObject* go) {
        if (go) go->SetActive(false);
        return go;
    }
    static GameObject* Layer(GameObject* go, int layer) {
        if (go) go->SetLayer(layer);
        return go;
    }
    /// An unknown name leaves the layer as it is.
    static GameObject* Layer(GameObject* go, std::string_view layerName) {
        if (!go) return go;
        if (auto layer = LayerNames::NameToLayer(layerName)) go->SetLayer(*layer);
        return go;
    }
    /// The object's T, added when it has none (null only for a missing object).
    template <class T>
    static T* GetComponentNotNull(GameObject* go) {
        if (!go) return nullptr;
        if (T* found = go->GetComponent<T>()) return found;
        return go->AddComponent<T>();
    }
    /// Enables or disables the object's first T.
    template <class T>
    static GameObject* EnableBehaviour(GameObject* go, bool enable) {
        if (!go) return go;
        if (T* c = go->GetComponent<T>()) c->SetEnabled(enable);
        return go;
    }
};

struct ComponentExtension {
    template <class C>
    static C* Active(C* c) {
        if (c) GameObjectExtension::Active(c->gameObject());
        return c;
    }
    template <class C>
    static C* Inactive(C* c) {
        if (c) GameObjectExtension::Inactive(c->gameObject());
        return c;
    }
    template <class C>
    static C* Layer(C* c, int layer) {
        if (c) GameObjectExtension::Layer(c->gameObject(), layer);
        return c;
    }
    template <class C>
    static C* Layer(C* c, std::string_view layerName) {
        if (c) GameObjectExtension::Layer(c->gameObject(), layerName);
        return c;
    }
    /// Destroys the component's scene object after `delay` seconds (0: at the end of the frame).
    static void DestroyGameObj(const engine::Component* c, float delay = 0) {
        if (c) engine::GameObject::Destroy(c->gameObject(), delay);
    }
    /// Gives the component's object a canvas of its own (added when missing) that sorts on its
    /// own with `layerName` and `order`: how a widget is lifted above an overlay.
    template <class C>
    static C* ChangeCanvasSorting(C* c, const std::string& layerName, int order) {
        if (!c) return c;
        auto* canvas =
            GameObjectExtension::GetComponentNotNull<engine::ui::Canvas>(c->gameObject());
        canvas->SetOverrideSorting(true);
        canvas->SetSortingLayerName(layerName);
        canvas->SetSortingOrder(order);
        return c;
    }
    /// Switches that canvas's own sorting off again (the canvas stays).
    template <class C>
    static C* ChangeCanvasUnsorting(C* c) {
        if (!c) return c;
        if (auto* canvas = c->gameObject()->template GetComponent<engine::ui::Canvas>())
            canvas->SetOverrideSorting(false);
        return c;
    }
    /// Destroys the object's first T (at the end of the frame).
    template <class T, class C>
    static C* RemoveComponent(C* c) {
        if (!c) return c;
        if (T* target = c->gameObject()->template GetComponent<T>())
            engine::GameObject::Destroy(target);
        return c;
    }
};

struct BehaviourExtension {
    template <class C>
    static C* Enable(C* c) {
        return EnableBehaviour(c, true);
    }
    template <class C>
    static C* Disable(C* c) {
        return EnableBehaviour(c, false);
    }
    template <class C>
    static C* EnableBehaviour(C* c, bool enable) {
        if (c) c->SetEnabled(enable);
        return c;
    }
};

struct ObjectExtension {
    /// A new object from a template under `parent` (null: the scene root). Null, with a warning,
    /// for a missing template.
    static engine::GameObject* Instantiate(const std::shared_ptr<engine::resources::Template>& tpl,
                                           engine::Transform* parent = nullptr);
    /// Renames a scene object, or the object a component sits on.
    template <class O>
    static O* Name(O* o, std::string name) {
        if (auto* go = ObjectOf(o)) go->SetName(std::move(name));
        return o;
    }
    /// Destroys a scene object or a component after `delay` seconds (0: at the end of the frame).
    static void Destroy(engine::Object* o, float delay = 0) {
        if (o) engine::GameObject::Destroy(o, delay);
    }
    /// Keeps the object (or the component's object) across scene changes.
    template <class O>
    static O* DontDestroyOnLoad(O* o) {
        if (auto* go = ObjectOf(o)) engine::GameObject::DontDestroyOnLoad(go);
        return o;
    }
    /// The object as a T, or null when it is none (or missing).
    template <class T, class O>
    static T* As(O* o) {
        return dynamic_cast<T*>(o);
    }

  private:
    static engine::GameObject* ObjectOf(engine::Object* o) {
        if (auto* go = dynamic_cast<engine::GameObject*>(o)) return go;
        if (auto* c = dynamic_cast<engine::Component*>(o)) return c->gameObject();
        return nullptr;
    }
};

}  // namespace BaseFramework
