/*
 * Implements the object tree: 2D transforms, parenting, activity, component life cycle, messages
 * and destruction. Each parent or scene owns its objects through unique_ptr, while parent_ and
 * scene_ are plain back pointers that must be updated whenever ownership moves. World values are
 * not cached but computed by walking up the parents. Activity flows down from
 * UpdateActiveInHierarchy, which wakes, enables or disables components and then visits the
 * children. Going live registers a component with the World, and going dead unregisters it and
 * stops its routines. Destroy only marks and queues, so pointers stay valid until the World
 * handles the queue.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/TypeName.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Affine2

Affine2 Affine2::TRS(Vec2 t, float degrees, Vec2 s) {
    float rad = degrees * kDeg2Rad;
    float cs = std::cos(rad), sn = std::sin(rad);
    // Scale applies first, then rotation, then translation. With t (10, 0), 90 degrees and scale
    // (2, 1), the point (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Affine2 Affine2::Inverse() const {
    float det = a * d - b * c;
    if (det == 0) return {0, 0, 0, 0, 0, 0};  // a collapsed axis: every point maps to the origin
    float inv = 1.0f / det;
    Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    // The inverse translation is the old one sent through the inverted linear part and negated, so
    // r.a to r.d must be filled in first.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Transform

Transform* Transform::parent() const {
    return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

Affine2 Transform::LocalMatrix() const {
    return Affine2::TRS(localPosition_.xy(), localRotation_, localScale_.xy());
}

Affine2 Transform::LocalToWorld() const {
    // Each ancestor multiplies from the left, so a point passes through the object's own matrix
    // first and the root's last.
    Affine2 m = LocalMatrix();
    for (const GameObject* p = owner_->parent_; p; p = p->parent_)
        m = p->transform_.LocalMatrix() * m;
    return m;
}

// Depth is a plain sum up the tree, untouched by scale or rotation: z 1 under a parent at z 2
// gives 3.
static float WorldDepth(const GameObject* o) {
    float z = 0;
    for (; o; o = o->parentObject()) z += o->transform().localPosition().z;
    return z;
}

Vec3 Transform::position() const {
    Vec2 p = LocalToWorld().Apply({0, 0});
    return {p.x, p.y, WorldDepth(owner_)};
}

void Transform::SetPosition(Vec3 world) {
    if (Transform* p = parent()) {
        Vec3 local = p->InverseTransformPoint(world);
        localPosition_ = local;
    } else {
        localPosition_ = world;
    }
}

float Transform::rotation() const {
    float r = 0;
    // The sum is not wrapped, so 270 under 180 reports 450 degrees.
    for (const GameObject* o = owner_; o; o = o->parent_) r += o->transform_.localRotation_;
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    Transform* p = parent();
    localRotation_ = worldDegrees - (p ? p->rotation() : 0.0f);
}

Vec3 Transform::lossyScale() const {
    Vec3 s{1, 1, 1};
    for (const GameObject* o = owner_; o; o = o->parent_) {
        Vec3 l = o->transform_.localScale_;
        s = {s.x * l.x, s.y * l.y, s.z * l.z};
    }
    return s;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec2 p = LocalToWorld().Apply(local.xy());
    return {p.x, p.y, local.z + WorldDepth(owner_)};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec2 p = WorldToLocal().Apply(world.xy());
    return {p.x, p.y, world.z - WorldDepth(owner_)};
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    GameObject* self = owner_;
    GameObject* target = newParent ? newParent->owner_ : nullptr;
    if (target == self->parent_ && (target || self->scene_)) return;
    // IsChildOf also accepts the object itself. Without this test an object could end up owning
    // its own ancestor, and the upward walks would never end.
    if (target && (target == self || target->transform_.IsChildOf(this))) {
        if (App* app = App::TryCurrent())
            app->console().Error("SetParent: " + self->name_ + " cannot go under its own subtree");
        return;
    }
    // These must be read before detaching, because they are computed through the old parents.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();

    // Ownership is held here between the two lists. If the old owner does not have the object,
    // nothing has been changed yet.
    std::unique_ptr<GameObject> owned = self->DetachFromParent();
    if (!owned) return;
    // Moving to the top level keeps the object's present scene; the active scene is used only when
    // it has none.
    Scene* scene = target ? target->scene_ : self->scene_;
    if (target) {
        self->parent_ = target;
        target->children_.push_back(std::move(owned));
    } else {
        self->parent_ = nullptr;
        if (!scene) scene = App::Current().scenes().GetActiveScene();
        scene->AddRoot(std::move(owned));
    }
    if (scene != self->scene_) self->SetSceneRecursive(scene);

    // The setters convert through parent(), so they run once the new link is in place. Without
    // keepWorld the local values stay as they are and the object may jump.
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = target ? target->transform_.lossyScale() : Vec3{1, 1, 1};
        // World scale 6 under a parent of scale 2 becomes local 3. A parent axis of 0 cannot be
        // undone, so it gives 0.
        auto div = [](float a, float b) { return b == 0 ? 0 : a / b; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Runs last because it can call component hooks, which then see the finished links and
    // transform.
    self->UpdateActiveInHierarchy();
}

size_t Transform::childCount() const {
    return owner_->children_.size();
}

Transform* Transform::GetChild(size_t index) const {
    return index < owner_->children_.size() ? &owner_->children_[index]->transform_ : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const GameObject* cur = owner_;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this
        // transform. Among children with the same name the first one wins.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(&cur->transform_);
}

size_t Transform::GetSiblingIndex() const {
    if (GameObject* p = owner_->parent_) {
        for (size_t i = 0; i < p->children_.size(); ++i)
            if (p->children_[i].get() == owner_) return i;
        return 0;
    }
    return owner_->scene_ ? owner_->scene_->IndexOfRoot(owner_) : 0;
}

void Transform::SetSiblingIndex(size_t index) {
    auto move = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == owner_; });
        if (it == list.end()) return;
        auto owned = std::move(*it);
        list.erase(it);
        // The index counts positions after removal: moving A to 2 in [A, B, C] leaves [B, C] and
        // inserts at the end, giving [B, C, A]. Larger values are clamped, which SetAsLastSibling
        // relies on.
        index = std::min(index, list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    };
    if (GameObject* p = owner_->parent_) {
        move(p->children_);
    } else if (owner_->scene_) {
        move(owner_->scene_->roots_);
    }
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(SIZE_MAX);
}

Transform* Transform::root() const {
    const GameObject* o = owner_;
    while (o->parent_) o = o->parent_;
    return const_cast<Transform*>(&o->transform_);
}

bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at the owner, so a transform counts as a child of itself.
    for (const GameObject* o = owner_; o; o = o->parent_)
        if (&o->transform_ == other) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
    // Children first, then components: a component's destructor may still look at its object.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* raw = owned.get();
    if (parent) {
        GameObject* p = parent->owner_;
        raw->parent_ = p;
        raw->scene_ = p->scene_;
        p->children_.push_back(std::move(owned));
    } else {
        Scene* scene = App::Current().scenes().GetActiveScene();
        raw->scene_ = scene;
        scene->AddRoot(std::move(owned));
    }
    // Sets the activity flag now, so that components attached later to an active object wake at
    // once.
    raw->UpdateActiveInHierarchy();
    return raw;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
    // The last term stops an inactive object marked for destruction from waking again, while one
    // that is still active may stay so until it is removed.
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_) &&
               !(destroying_ && !activeInHierarchy_);
    // Children depend only on this flag, so an unchanged value ends the walk here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Hooks may add components or children, or flip the flag back; index loops see additions,
    // and each step re-checks the state it acts on.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (activeInHierarchy_) {
            // Awake runs once, on first activation, even for a disabled component. It may disable
            // the component, enable it or deactivate the object, so all three conditions are
            // tested again before DoEnable.
            if (!c->awoken_) c->DoAwake();
            if (activeInHierarchy_ && c->enabled_ && !c->live_) c->DoEnable();
        } else if (c->live_) {
            c->DoDisable();
        }
        if (activeInHierarchy_ != now) return;  // a hook changed activity; that call finished it
    }
    // Children read this object's flag, so they come after it has been set and its own components
    // have been handled.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy();
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void GameObject::MarkDestroying() {
    destroying_ = true;
    for (auto& c : children_) c->MarkDestroying();
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; });
        if (it == list.end()) return nullptr;
        // The caller receives sole ownership and must store the object, or it is deleted. parent_
        // and scene_ still hold their old values until the caller updates them.
        auto owned = std::move(*it);
        list.erase(it);
        return owned;
    }
    if (scene_) return scene_->TakeRoot(this);
    return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The back pointer and list entry are set before the hooks run, so Awake can already reach its
    // object. On an inactive object, waking waits for UpdateActiveInHierarchy.
    c->object_ = this;
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        c->DoAwake();
        if (activeInHierarchy_ && c->enabled_ && !c->live_) c->DoEnable();
    }
}

bool GameObject::SendMessage(std::string_view method, const std::string& argument) {
    bool handled = false;
    std::string key(method);
    // Neither enabled_ nor activity is checked, so disabled components hear messages too. The
    // index loop tolerates handlers that add components, and those are visited as well.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->messages_) continue;
        auto it = c->messages_->find(key);
        if (it == c->messages_->end()) continue;
        auto handler = it->second;  // a copy: the handler may replace itself
        handler(argument);
        handled = true;
    }
    return handled;
}

GameObject* GameObject::Find(std::string_view name) {
    GameObject* found = nullptr;
    for (Scene* s : App::Current().scenes().loadedScenes()) {
        for (GameObject* root : s->GetRootGameObjects()) {
            root->VisitSubtree(false, [&](const GameObject& o) {
                if (o.name_ == name) found = const_cast<GameObject*>(&o);
                return found == nullptr;
            });
            if (found) return found;
        }
    }
    return nullptr;
}

void GameObject::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    App& app = App::Current();
    // Only an immediate request marks its target now, covering the whole subtree for an object. A
    // delayed target stays unmarked here and can still be activated.
    if (delaySeconds <= 0) {
        if (auto* go = dynamic_cast<GameObject*>(target)) go->MarkDestroying();
        if (auto* c = dynamic_cast<Component*>(target)) c->destroying_ = true;
    }
    // The due time is on the scaled game clock: a 2.5 s delay requested at time 10 is due at 12.5.
    // Negative delays count as 0.
    app.world().QueueDestroy(target, app.clock().time() + std::max(0.0f, delaySeconds));
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    Scene& persistent = App::Current().scenes().persistentScene();
    if (root->scene_ == &persistent) return;
    auto owned = root->DetachFromParent();
    if (!owned) return;
    persistent.AddRoot(std::move(owned));
    root->SetSceneRecursive(&persistent);
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() {
    // Normally DestroyImmediate has already disabled the component; this covers teardown paths.
    if (App* app = App::TryCurrent()) {
        // OnDisable and OnDestroy are not called here, since the derived part is already gone;
        // only outside references to this component are removed.
        if (updateIndex_ >= 0) app->world().RemoveLive(this);
        if (routineCount_ > 0) app->routines().StopAll(this);
    }
}

std::string Component::TypeName() const {
    // typeid on a polymorphic object gives the most derived type, not Component.
    return ReadableTypeName(typeid(*this));
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled) {
        // If the object is inactive or Awake has not run, only the flag is stored, and activation
        // enables the component later.
        if (object_ && object_->activeInHierarchy_ && awoken_ && !live_) DoEnable();
    } else if (live_) {
        DoDisable();
    }
}

void Component::OnMessage(std::string method, std::function<void(const std::string&)> handler) {
    // The table is allocated with the first handler, and registering the same name again replaces
    // the earlier handler.
    if (!messages_) messages_ = std::make_unique<decltype(messages_)::element_type>();
    (*messages_)[std::move(method)] = std::move(handler);
}

void Component::DoAwake() {
    // Set before the hook, so that a component enabling itself inside Awake goes live at once.
    awoken_ = true;
    Awake();
}

void Component::DoEnable() {
    // live_ and the World entry come before the hook, so an OnEnable that disables the component
    // again gets a full DoDisable.
    live_ = true;
    App::Current().world().AddLive(this);
    OnEnable();
}

void Component::DoDisable() {
    // Cleared first, so that disabling again from inside OnDisable does not repeat this shutdown.
    live_ = false;
    App& app = App::Current();
    app.world().RemoveLive(this);
    if (routineCount_ > 0) app.routines().StopAll(this);
    OnDisable();
}

void Component::DoDestroyHook() {
    // OnDestroy pairs with Awake: it runs at most once, and not at all for a component that never
    // woke.
    if (destroyed_hook_ || !awoken_) return;
    destroyed_hook_ = true;
    OnDestroy();
}

}  // namespace engine
