#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class App;
class Component;
class GameObject;
class Scene;

/// 2D affine map: world = M * local. Z passes through as an additive depth.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 Inverse() const;
    static Affine2 TRS(Vec2 t, float degrees, Vec2 s);
};

/// Position, rotation around the view axis and scale of a scene object, relative to its parent,
/// plus the parent/children links. Lives inside its GameObject; children are owned by the parent.
class Transform {
  public:
    GameObject* gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    /// Rotation around the view axis in degrees, counter-clockwise.
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    float rotation() const;
    void SetRotation(float worldDegrees);
    Vec3 lossyScale() const;

    Affine2 LocalMatrix() const;
    Affine2 LocalToWorld() const;
    Affine2 WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    Transform* parent() const;
    /// Moves this object under `parent` (null: to the root of its scene). With `keepWorld` the
    /// world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool keepWorld = true);
    size_t childCount() const;
    Transform* GetChild(size_t index) const;
    /// Finds a descendant by a '/'-separated path of names.
    Transform* Find(std::string_view path) const;
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;

  private:
    friend class GameObject;
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* owner_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
};

/// A node of a scene: name, tag, layer, active flag, transform, components and children.
/// Create objects with GameObject::Create; free them with Destroy (deferred to the end of the
/// frame).
class GameObject final : public Object {
  public:
    ~GameObject() override;

    /// Makes an object under `parent`, or at the root of the active scene when `parent` is null.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    /// True once Destroy has been asked for this object or an ancestor, before it is gone.
    bool IsDestroying() const { return destroying_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    /// Adds a component made elsewhere (for example by a registry of component types).
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then its descendants depth first in sibling order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](const GameObject& o) {
            for (auto* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parentObject())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Calls the message handler `method` on every component of this object that registered one.
    /// Returns false when no component handles it.
    bool SendMessage(std::string_view method, const std::string& argument = {});

    /// The first active object with this name in the loaded scenes, or null.
    static GameObject* Find(std::string_view name);

    /// Destroys an object (with its children) or a component at the end of this frame, or after
    /// `delaySeconds` of scaled time.
    static void Destroy(Object* target, float delaySeconds = 0);
    /// Keeps the object's whole hierarchy alive across scene changes.
    static void DontDestroyOnLoad(GameObject* object);

    /// Depth-first visit of this object and its descendants; `fn` returns false to stop.
    template <class F>
    bool VisitSubtree(bool includeInactive, F&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!fn(*this)) return false;
        for (auto& child : children_)
            if (!child->VisitSubtree(includeInactive, fn)) return false;
        return true;
    }
    GameObject* parentObject() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

  private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class World;
    friend class Component;

    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy();
    void SetSceneRecursive(Scene* scene);
    void MarkDestroying();
    std::unique_ptr<GameObject> DetachFromParent();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

/// Base of behaviour attached to a scene object. Override the hooks you need.
///
/// Lifecycle: Awake when the object is first active in the hierarchy (at once when added to an
/// active object), OnEnable each time it becomes active and enabled, Start once before its first
/// Update, Update every frame while active and enabled, OnDisable when it stops being so, OnDestroy
/// when it is destroyed (only if it was awake). Routines started on a component stop when it is
/// disabled, deactivated or destroyed.
class Component : public Object {
  public:
    ~Component() override;

    GameObject* gameObject() const { return object_; }
    Transform& transform() const { return object_->transform(); }
    const std::string& name() const { return object_->name(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_; }
    bool IsDestroying() const { return destroying_ || (object_ && object_->IsDestroying()); }

    template <class T>
    T* GetComponent() const {
        return object_->GetComponent<T>();
    }

    /// A readable name of the concrete type, for logs and automation.
    virtual std::string TypeName() const;

  protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    /// Registers a handler for GameObject::SendMessage(method, argument).
    void OnMessage(std::string method, std::function<void(const std::string&)> handler);

  private:
    friend class GameObject;
    friend class World;
    friend class RoutineScheduler;

    void DoAwake();
    void DoEnable();
    void DoDisable();
    void DoDestroyHook();

    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable delivered, OnDisable not yet
    bool started_ = false;
    bool destroying_ = false;
    bool destroyed_hook_ = false;
    int32_t updateIndex_ = -1;
    uint32_t routineCount_ = 0;
    std::unique_ptr<std::unordered_map<std::string, std::function<void(const std::string&)>>>
        messages_;
};

}  // namespace engine
