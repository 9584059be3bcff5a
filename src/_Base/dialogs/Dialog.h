#pragma once

// A pop-up: a screen-space scene object with its own canvas, a dimming background on its root, a
// content panel and a component derived from Dialog. DialogManager opens dialogs by class, one
// live instance per class.
//
// Life of an instance: None -> Init (created) -> Opening -> Opened (each activation) -> Closing
// -> Closed (close), with Disable in between when it is deactivated, and None again when it is
// destroyed. Callbacks added while open are dropped when the instance is deactivated; the destroy
// callbacks stay until the instance is gone.

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Tween.h"
#include "engine/input/EventData.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

class Dialog : public engine::Component, public engine::input::IPointerDownHandler {
  public:
    enum class DialogStatus : int32_t {
        None = 0,
        Init = 1,
        Opening = 2,
        Opened = 3,
        Closing = 4,
        Disable = 5,
        Closed = 6,
    };

    using Action = std::function<void()>;
    using DialogAction = std::function<void(Dialog*)>;

    DialogStatus dialogStatus = DialogStatus::None;
    /// The dialog takes no touches: its input raycaster is off.
    bool ignoreRaycaster = false;
    /// The dialog survives scene changes.
    bool dontDestroyOnLoad = false;
    /// Closing destroys the instance; otherwise it is deactivated and reused.
    bool destroyOnClose = true;
    bool closeByBack = true;
    /// A touch on the background (the root, outside the content) closes the dialog.
    bool closeByClickBlank = false;
    bool playOpenSound = true;
    bool playCloseSound = true;
    bool playOpenAnimation = false;
    bool playCloseAnimation = false;
    /// Durations offered to the animation hooks.
    float openAnimationTime = 0.5f;
    float closeAnimationTime = 0.25f;
    /// The name the manager registered the instance under (its class name).
    std::string dialogName;

    /// The root's rectangle, the child "Fit", and the child "Content" (or "Fit/Content").
    engine::Handle<engine::ui::RectTransform> rectTrans, fit, content;
    /// The dimming background on the root and the root's input raycaster (empty when the
    /// template has none).
    engine::Handle<engine::ui::Image> bgImage;
    engine::Handle<engine::ui::GraphicRaycaster> graphicRaycaster;

    // Chaining registration of callbacks; each returns this dialog. A callable taking a Dialog*
    // goes to the chain that receives the dialog, a parameterless one to the plain chain.
    template <class F>
    Dialog& OnOpen(F&& fn) {
        return Add(_onOpened, _onDialogOpened, std::forward<F>(fn));
    }
    template <class F>
    Dialog& OnOpend(F&& fn) {
        return Add(_onOpened, _onDialogOpened, std::forward<F>(fn));
    }
    template <class F>
    Dialog& OnClose(F&& fn) {
        return Add(_onClose, _onDialogClose, std::forward<F>(fn));
    }
    template <class F>
    Dialog& OnDisable(F&& fn) {
        return Add(_onDisable, _onDialogDisable, std::forward<F>(fn));
    }
    template <class F>
    Dialog& OnDestroy(F&& fn) {
        return Add(_onDestroy, _onDialogDestroy, std::forward<F>(fn));
    }

    /// Closes an opened dialog (any other status: nothing).
    virtual void Close();
    /// Activates the dialog's object unless it is already opening.
    virtual void Open();
    /// The object is active and the status is Opening.
    virtual bool IsOpened();
    virtual void SetDialogName(const std::string& name);
    /// Sets the flag; the raycaster is on exactly when the flag is off.
    virtual void SetIgnoreRaycaster(bool flag);
    /// The back key: closes the dialog.
    virtual void OnBackClick();
    /// A pointer went down on the dialog. On the root itself (the background, not the content)
    /// with closeByClickBlank set, the dialog closes.
    void OnPointerDown(engine::input::PointerEventData& eventData) override;

    /// Appended by the manager; reached by the manager's open step.
    void AppendDialogClose(const std::vector<DialogAction>& chain);
    size_t DialogCloseCount() const { return _onDialogClose.size(); }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // Final so that the callback registrations of the same names stay visible on every dialog
    // class; subclasses hook in through AfterDisable and AfterDestroy.
    void OnDisable() final;
    void OnDestroy() final;
    /// Runs at the end of the disable hook, after the chains were called and cleared.
    virtual void AfterDisable() {}
    /// Runs at the end of the destroy hook.
    virtual void AfterDestroy() {}

    virtual void PlayOpenSound() {}
    virtual void PlayCloseSound() {}
    /// Tweens played on opening and closing; an empty reference means none (at once).
    virtual engine::TweenRef GetOpenAnimation() { return {}; }
    virtual engine::TweenRef GetCloseAnimation() { return {}; }

    /// The opened step: the open callbacks, then status Opened.
    void OnOpened();
    /// Ends a close: destroy or deactivate, then status Closed.
    void DoClose();

    std::vector<DialogAction> _onDialogOpened, _onDialogClose, _onDialogDisable, _onDialogDestroy;
    std::vector<Action> _onOpened, _onClose, _onDisable, _onDestroy;

  private:
    template <class F>
    Dialog& Add(std::vector<Action>& plain, std::vector<DialogAction>& withDialog, F&& fn) {
        if constexpr (std::is_invocable_v<F&, Dialog*>) {
            withDialog.emplace_back(std::forward<F>(fn));
        } else {
            static_assert(std::is_invocable_v<F&>, "a dialog callback takes nothing or a Dialog*");
            plain.emplace_back(std::forward<F>(fn));
        }
        return *this;
    }
    void Run(std::vector<Action> chain);
    void Run(std::vector<DialogAction> chain);
    void FindParts();
};

const char* DialogStatusName(Dialog::DialogStatus status);

}  // namespace BaseFramework
