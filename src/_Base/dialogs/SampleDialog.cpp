/*
 * Gives the sample dialog its look and connects the two buttons involved: one that opens the
 * dialog through DialogManager and one inside it that closes it. Layout runs once from Awake and
 * writes sizes, colours and texts onto the template's nodes, skipping those it cannot find.
 * Opening and closing themselves are left to the base classes.
 */
#include "_Base/dialogs/SampleDialog.h"

#include "_Base/dialogs/DialogManager.h"
#include "_Base/extensions/HandleExtension.h"

namespace BaseFramework {

// Layout writes TITLE during Awake, so a title set on the same text before then is replaced. An
// empty handle makes this a no-op.
void SampleDialog::SetTitle(const std::string& title) {
    if (auto* t = titleText.Get()) t->SetText(title);
}

void SampleDialog::Awake() {
    // Layout looks up its nodes by name and does not use the handles FindParts fills, so it can
    // run before the base Awake.
    Layout();
    BaseDialog::Awake();
}

// The template gives the structure; the look is set here so that it does not depend on which
// widget fields the templates know.
void SampleDialog::Layout() {
    using namespace engine::ui;
    // Black at 0.6 alpha leaves 40% of the scene behind showing through.
    if (auto* bg = gameObject()->GetComponent<Image>()) bg->SetColor({0, 0, 0, 0.6f});
    engine::Transform* panel = transform().Find("Content");
    // The title and the button are searched for under the panel, so without it only the background
    // is coloured.
    if (!panel) return;
    if (auto* r = RectTransform::Of(panel->gameObject())) r->SetSizeDelta({560, 420});
    if (auto* img = panel->gameObject()->GetComponent<Image>()) img->SetColor({1, 0.97f, 0.9f, 1});
    if (engine::Transform* title = panel->Find("Title")) {
        if (auto* r = RectTransform::Of(title->gameObject())) {
            r->SetSizeDelta({520, 100});
            // With centred anchors and pivots the title spans y 70 to 170 and the close button
            // -165 to -75, both inside the panel's -210 to 210.
            r->SetAnchoredPosition({0, 120});
        }
        if (auto* t = title->gameObject()->GetComponent<Text>()) {
            t->SetText(TITLE);
            t->SetFontSize(44);
            t->SetColor({0.35f, 0.2f, 0.1f, 1});
            t->SetAlignment(TextAnchor::MiddleCenter);
            t->raycastTarget = false;
        }
    }
    if (engine::Transform* close = panel->Find("CloseButton")) {
        if (auto* r = RectTransform::Of(close->gameObject())) {
            r->SetSizeDelta({220, 90});
            r->SetAnchoredPosition({0, -120});
        }
        if (auto* img = close->gameObject()->GetComponent<Image>())
            img->SetColor({0.96f, 0.62f, 0.18f, 1});
        if (engine::Transform* label = close->Find("Label")) {
            if (auto* r = RectTransform::Of(label->gameObject())) r->Stretch();
            if (auto* t = label->gameObject()->GetComponent<Text>()) {
                t->SetText(CLOSE_LABEL);
                t->SetFontSize(36);
                t->SetAlignment(TextAnchor::MiddleCenter);
                // The label covers the whole button; as it is no raycast target, touches go to the
                // button beneath.
                t->raycastTarget = false;
            }
        }
        if (engine::Transform* down = close->Find("TimeDownImg")) {
            if (auto* r = RectTransform::Of(down->gameObject())) r->SetSizeDelta({70, 70});
            if (auto* img = down->gameObject()->GetComponent<Image>())
                img->SetColor({0.3f, 0.3f, 0.3f, 0.8f});
            if (engine::Transform* t = down->Find("TimeDownText")) {
                if (auto* r = RectTransform::Of(t->gameObject())) r->Stretch();
                if (auto* text = t->gameObject()->GetComponent<Text>()) {
                    text->SetFontSize(40);
                    text->SetAlignment(TextAnchor::MiddleCenter);
                    text->raycastTarget = false;
                }
            }
        }
    }
}

void SampleDialog::OnEnable() {
    ++openCount;
    BaseDialog::OnEnable();
}

void SampleDialog::Start() {
    // Added here and not in OnEnable, which runs at each activation and would add the listener
    // again every time.
    if (auto* b = closeButton.Get())
        b->onClick.AddListener(BaseFramework::WhileAlive(this, &SampleDialog::Close));
}

void SampleDialogOpener::Start() {
    // The button must sit on the opener's own object. The lambda captures nothing, so it does not
    // depend on the opener staying alive.
    if (auto* b = GetComponent<engine::ui::Button>())
        b->onClick.AddListener([] { DialogManager::Open<SampleDialog>(); });
}

}  // namespace BaseFramework
