#pragma once

// Callbacks that reach a component only while it exists, and showing or hiding an object by
// handle: what a widget's click, a timer or a server answer must do when its owner may be gone
// by the time it runs.

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

namespace BaseFramework {

/// A callback that runs `method` of `owner` (or of one of its bases) while `owner` exists and
/// does nothing once it is gone: the handle-capturing lambda written once.
template <class T, class C, class... Args>
requires std::is_base_of_v<C, T> std::function<void(Args...)> WhileAlive(
    T* owner, void (C::*method)(Args...)) {
    engine::Handle<T> self(owner);
    return [self, method](Args... args) {
        if (T* o = self.Get()) (o->*method)(std::forward<Args>(args)...);
    };
}

/// Connects `button`'s click to `method` of `owner`; the click does nothing once `owner` is gone.
template <class T, class C, class B>
requires std::is_base_of_v<C, T>
void OnClick(B* button, T* owner, void (C::*method)()) {
    if (button) button->onClick.AddListener(WhileAlive(owner, method));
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

}  // namespace BaseFramework
