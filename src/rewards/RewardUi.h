#pragma once

// Small pieces the reward widgets share: clicks that reach a component only while it exists,
// and showing or hiding an object by handle.

#include <type_traits>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

namespace rewards {

/// Connects `button`'s click to `method` of `owner` (or of one of its bases); the click does
/// nothing once `owner` is gone.
template <class T, class C, class B>
requires std::is_base_of_v<C, T>
void OnClick(B* button, T* owner, void (C::*method)()) {
    if (!button) return;
    engine::Handle<T> self(owner);
    button->onClick.AddListener([self, method] {
        if (T* o = self.Get()) (o->*method)();
    });
}
template <class T, class C, class B>
requires std::is_base_of_v<C, T>
void OnClick(const engine::Handle<B>& button, T* owner, void (C::*method)()) {
    OnClick(button.Get(), owner, method);
}

/// Shows or hides the object of `h` (a component or an object handle); nothing when it is gone.
template <class H>
void SetShown(const H& h, bool shown) {
    if (auto* p = h.Get()) {
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, engine::GameObject>) {
            p->SetActive(shown);
        } else {
            p->gameObject()->SetActive(shown);
        }
    }
}

/// Whether the object of `h` is active in the hierarchy; false when it is gone.
template <class H>
bool IsShown(const H& h) {
    if (auto* p = h.Get()) {
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, engine::GameObject>) {
            return p->activeInHierarchy();
        } else {
            return p->gameObject()->activeInHierarchy();
        }
    }
    return false;
}

}  // namespace rewards
