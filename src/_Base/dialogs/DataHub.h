#pragma once

// A small registry through which dialogs and widgets find the main scene's single instances
// (the board, the quick-buy button, the guide, the atlas manager, ...), keyed by class name.
//
// Scene objects are held by handle: one that was destroyed reads as absent, so a stale entry
// never hands out freed memory, and a new instance may register under its name again. Other
// objects are held shared and live as long as their entry.

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeName.h"

namespace BaseFramework {

/// How DataHub makes a T from the resource "AssetsRes/" + key when nothing is registered.
/// Scene components come from a template of that path (instantiated, the T on its root);
/// specialise for other types. The default finds nothing.
template <class T, class Enable = void>
struct DataHubResource {
    static std::shared_ptr<T> Load(const std::string& /*path*/) { return nullptr; }
};

class DataHub {
  public:
    static constexpr int32_t NO_ORDER = INT32_MIN;
    static constexpr const char* RESOURCE_FOLDER = "AssetsRes/";

    /// Stores `obj` under T's class name. Throws std::invalid_argument when a live entry already
    /// has that name.
    template <class T>
    static void Register(T* obj) {
        static_assert(std::is_base_of_v<engine::Object, T>, "plain objects register as shared");
        Put(Key<T>(NO_ORDER), Entry::Of(static_cast<engine::Object*>(obj)));
    }
    template <class T>
    static void Register(std::shared_ptr<T> obj) {
        Put(Key<T>(NO_ORDER), Entry::Of(std::shared_ptr<void>(obj), &typeid(T)));
    }

    /// The object under T's class name (followed by `order` when given). When nothing is stored,
    /// loads "AssetsRes/" + key as a T and keeps the result, also an absent one, so later calls
    /// answer without loading again.
    template <class T>
    static T* Get(int32_t order = NO_ORDER) {
        std::string key = Key<T>(order);
        if (const Entry* e = Find(key)) return Cast<T>(*e);
        Entry loaded = LoadEntry<T>(RESOURCE_FOLDER + key);
        T* out = Cast<T>(loaded);
        Store(key, std::move(loaded));
        return out;
    }
    template <class T>
    static void Remove() {
        Erase(Key<T>(NO_ORDER));
    }

    template <class T>
    static std::string Key(int32_t order) {
        std::string key = engine::ReadableTypeName(typeid(T));
        if (order != NO_ORDER) key += std::to_string(order);
        return key;
    }

    /// Whether something (possibly an absent result) is stored under `key`.
    static bool Contains(const std::string& key);
    static size_t Count();

    struct Entry {
        engine::Handle<engine::Object> object;  // scene objects and components
        std::shared_ptr<void> shared;           // anything else
        const std::type_info* type = nullptr;   // the shared object's registered type
        bool tracked = false;

        static Entry Of(engine::Object* o) {
            Entry e;
            e.object = o;
            e.tracked = true;
            return e;
        }
        static Entry Of(std::shared_ptr<void> p, const std::type_info* t) {
            Entry e;
            e.shared = std::move(p);
            e.type = t;
            return e;
        }
        bool Holds() const { return tracked ? static_cast<bool>(object) : shared != nullptr; }
    };

  private:
    template <class T>
    static T* Cast(const Entry& e) {
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            return e.tracked ? dynamic_cast<T*>(e.object.Get()) : nullptr;
        } else {
            return !e.tracked && e.type && *e.type == typeid(T) ? static_cast<T*>(e.shared.get())
                                                                : nullptr;
        }
    }
    template <class T>
    static Entry LoadEntry(const std::string& path) {
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            Entry e;
            e.tracked = true;
            if (engine::GameObject* root = InstantiateResource(path)) {
                if (T* found = root->GetComponent<T>()) {
                    e.object = found;
                } else {
                    engine::GameObject::Destroy(root);
                }
            }
            return e;
        } else if constexpr (std::is_base_of_v<engine::Object, T>) {
            Entry e;
            e.tracked = true;
            return e;
        } else {
            return Entry::Of(std::shared_ptr<void>(DataHubResource<T>::Load(path)), &typeid(T));
        }
    }
    static engine::GameObject* InstantiateResource(const std::string& path);
    static const Entry* Find(const std::string& key);
    static void Put(const std::string& key, Entry entry);
    static void Store(const std::string& key, Entry entry);
    static void Erase(const std::string& key);
};

}  // namespace BaseFramework
