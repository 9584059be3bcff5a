/*
 * Drives one dialog through its statuses, from creation through opening and closing to
 * destruction. Activation starts the opening step and OnOpened finishes it, either at once or when
 * the open tween completes; Close and DoClose split closing the same way. Both paths and the
 * engine hooks share dialogStatus, which decides whether a close request counts. Callbacks sit in
 * paired chains, and the plain chain runs before the one that receives the dialog.
 */
#include "_Base/dialogs/Dialog.h"

#include "_Base/extensions/HandleExtension.h"
#include "engine/ui/DrawList.h"
// The event system's header names the UI rectangle unqualified.
namespace engine::input {
using engine::ui::Rect;
}
#include "engine/input/EventSystem.h"

namespace BaseFramework {

const char* DialogStatusName(Dialog::DialogStatus status) {
    switch (status) {
        case Dialog::DialogStatus::None:
            return "None";
        case Dialog::DialogStatus::Init:
            return "Init";
        case Dialog::DialogStatus::Opening:
            return "Opening";
        case Dialog::DialogStatus::Opened:
            return "Opened";
        case Dialog::DialogStatus::Closing:
            return "Closing";
        case Dialog::DialogStatus::Disable:
            return "Disable";
        case Dialog::DialogStatus::Closed:
            return "Closed";
    }
    // Reached only by a value outside the enumerators, such as a cast integer like 7.
    return "?";
}

// Each part may be missing from a template; its handle is then empty, and code that uses it has to
// test it first. A direct child "Content" wins over "Fit/Content".
void Dialog::FindParts() {
    using engine::ui::RectTransform;
    engine::GameObject* root = gameObject();
    rectTrans = RectTransform::Of(root);
    engine::Transform* fitTrans = transform().Find("Fit");
    fit = fitTrans ? RectTransform::Of(fitTrans->gameObject()) : nullptr;
    engine::Transform* contentTrans = transform().Find("Content");
    if (!contentTrans) contentTrans = transform().Find("Fit/Content");
    content = contentTrans ? RectTransform::Of(contentTrans->gameObject()) : nullptr;
    graphicRaycaster = root->GetComponent<engine::ui::GraphicRaycaster>();
    bgImage = root->GetComponent<engine::ui::Image>();
}

void Dialog::Awake() {
    dialogStatus = DialogStatus::None;
    FindParts();
    transform().SetAsLastSibling();
    // Applies the flag as it stands now, so a value set before Awake, when the handle was still
    // empty, takes effect here.
    if (auto* raycaster = graphicRaycaster.Get()) raycaster->SetEnabled(!ignoreRaycaster);
    if (dontDestroyOnLoad) engine::GameObject::DontDestroyOnLoad(gameObject());
    dialogStatus = DialogStatus::Init;
}

void Dialog::OnEnable() {
    dialogStatus = DialogStatus::Opening;
    if (playOpenSound) PlayOpenSound();
    // Without a content panel, or with an inactive tween from the hook, the dialog counts as
    // opened at once.
    if (playOpenAnimation && content) {
        engine::TweenRef tween = GetOpenAnimation();
        if (tween.IsActive()) {
            tween.OnComplete(BaseFramework::WhileAlive(this, &Dialog::OnOpened));
            return;
        }
    }
    OnOpened();
}

// The status changes after the callbacks, so they still see Opening, and a Close called from one
// of them does nothing.
void Dialog::OnOpened() {
    Run(_onOpened);
    Run(_onDialogOpened);
    dialogStatus = DialogStatus::Opened;
}

void Dialog::Close() {
    // Also stops repeats: a second Close during the close animation finds Closing and returns, so
    // the close callbacks run once.
    if (dialogStatus != DialogStatus::Opened) return;
    dialogStatus = DialogStatus::Closing;
    Run(_onClose);
    Run(_onDialogClose);
    if (playCloseSound) PlayCloseSound();
    if (playCloseAnimation) {
        engine::TweenRef tween = GetCloseAnimation();
        if (tween.IsActive()) {
            tween.OnComplete(BaseFramework::WhileAlive(this, &Dialog::DoClose));
            return;
        }
    }
    DoClose();
}

void Dialog::DoClose() {
    if (destroyOnClose) {
        engine::GameObject::Destroy(gameObject());
    } else {
        gameObject()->SetActive(false);
    }
    // Set last because OnDisable writes Disable; a deactivation that runs that hook inside
    // SetActive still ends as Closed.
    dialogStatus = DialogStatus::Closed;
}

void Dialog::OnDisable() {
    dialogStatus = DialogStatus::Disable;
    Run(_onDisable);
    Run(_onDialogDisable);
    // Cleared after both runs, so a callback added by a disable callback is dropped too. The
    // destroy chains are left for OnDestroy.
    _onDialogClose.clear();
    _onDialogDisable.clear();
    _onDialogOpened.clear();
    _onClose.clear();
    _onDisable.clear();
    _onOpened.clear();
    AfterDisable();
}

void Dialog::OnDestroy() {
    dialogStatus = DialogStatus::None;
    Run(_onDestroy);
    Run(_onDialogDestroy);
    _onDestroy.clear();
    _onDialogDestroy.clear();
    AfterDestroy();
}

void Dialog::Update() {
    auto* events = engine::input::EventSystem::TryCurrent();
    if (closeByBack && events && events->backKeyDown()) OnBackClick();
}

void Dialog::OnBackClick() {
    Close();
}

void Dialog::OnPointerDown(engine::input::PointerEventData& eventData) {
    if (!closeByClickBlank) return;
    // The object under the pointer comes first, the raw press target stands in when there is none.
    // Only an exact match with the root closes, so a touch that hits a child such as the content
    // panel does not.
    engine::GameObject* hit = eventData.pointerCurrentRaycast.gameObject.Get();
    if (!hit) hit = eventData.rawPointerPress.Get();
    if (hit && hit == gameObject()) Close();
}

void Dialog::Open() {
    if (!IsOpened()) gameObject()->SetActive(true);
}

bool Dialog::IsOpened() {
    return gameObject()->activeSelf() && dialogStatus == DialogStatus::Opening;
}

void Dialog::SetDialogName(const std::string& name) {
    dialogName = name;
}

void Dialog::SetIgnoreRaycaster(bool flag) {
    ignoreRaycaster = flag;
    if (auto* raycaster = graphicRaycaster.Get()) raycaster->SetEnabled(!flag);
}

// OnDisable empties this chain, so a reused dialog needs the append again after each deactivation.
void Dialog::AppendDialogClose(const std::vector<DialogAction>& chain) {
    _onDialogClose.insert(_onDialogClose.end(), chain.begin(), chain.end());
}

// Chains are copied before they run: a callback may add to or clear the chain it is part of.
void Dialog::Run(std::vector<Action> chain) {
    // Empty functions are skipped, since calling an empty std::function throws.
    for (auto& fn : chain)
        if (fn) fn();
}

void Dialog::Run(std::vector<DialogAction> chain) {
    for (auto& fn : chain)
        if (fn) fn(this);
}

}  // namespace BaseFramework
