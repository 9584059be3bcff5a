#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

/// Table of every live engine object (scene objects and components). A slot is reused after its
/// object dies, but every object gets an id never handed out before in this process, so a handle
/// made for a dead object can never resolve to a newer one, not even in a later application.
class ObjectRegistry {
  public:
    struct Slot {
        Object* object = nullptr;
        uint64_t id = 0;
    };

    /// Registers `object`, returns its slot; `id` receives the object's unique id.
    uint32_t Add(Object* object, uint64_t& id);
    void Remove(uint32_t slot);

    Object* Resolve(uint32_t slot, uint64_t id) const {
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        return s.id == id ? s.object : nullptr;
    }
    size_t LiveCount() const { return slots_.size() - free_.size(); }

    /// The registry of the current application, or null when none exists.
    static ObjectRegistry* Current() { return current_; }
    static void SetCurrent(ObjectRegistry* r) { current_ = r; }

  private:
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    static inline uint64_t nextId_ = 1;
    static inline ObjectRegistry* current_ = nullptr;
};

/// Base of everything that lives in a scene. Not copyable; identity is the object itself.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint64_t InstanceId() const { return id_; }
    uint32_t Slot() const { return slot_; }

  protected:
    Object();

  private:
    uint32_t slot_ = 0;
    uint64_t id_ = 0;
    ObjectRegistry* registry_ = nullptr;
};

/// A weak, generation-checked reference to an engine object. Reads as empty once the object is
/// destroyed; safe to keep anywhere (routines, tweens, callbacks, dialogs).
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {  // NOLINT(google-explicit-constructor): handles stand in for pointers
        if (object) {
            slot_ = object->Slot();
            id_ = object->InstanceId();
        }
    }
    template <class U>
    Handle(const Handle<U>& other) : slot_(other.RawSlot()), id_(other.RawId()) {
        static_assert(std::is_base_of_v<T, U>, "handle conversion must go up the hierarchy");
    }

    T* Get() const {
        if (id_ == 0) return nullptr;
        ObjectRegistry* r = ObjectRegistry::Current();
        return r ? static_cast<T*>(r->Resolve(slot_, id_)) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    void Reset() { slot_ = 0, id_ = 0; }

    uint32_t RawSlot() const { return slot_; }
    uint64_t RawId() const { return id_; }

  private:
    uint32_t slot_ = 0;
    uint64_t id_ = 0;
};

}  // namespace engine
