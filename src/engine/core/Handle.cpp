#include "engine/core/Handle.h"

namespace engine {

uint32_t ObjectRegistry::Add(Object* object, uint64_t& id) {
    id = nextId_++;
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        slots_[slot] = {object, id};
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({object, id});
    }
    return slot;
}

void ObjectRegistry::Remove(uint32_t slot) {
    if (slot >= slots_.size() || slots_[slot].object == nullptr) return;
    slots_[slot] = {nullptr, 0};
    free_.push_back(slot);
}

Object::Object() : registry_(ObjectRegistry::Current()) {
    // Objects made without an application (a misuse) get no slot and read as dead to handles.
    if (registry_) slot_ = registry_->Add(this, id_);
}

Object::~Object() {
    if (registry_ && registry_ == ObjectRegistry::Current()) registry_->Remove(slot_);
}

}  // namespace engine
