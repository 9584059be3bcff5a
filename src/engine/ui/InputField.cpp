/*
 * Keeps an editable line of text and shows it through a Text, a placeholder and a caret. Typed
 * text and SetText pass through Filter, and Apply then stores the result, redraws with Refresh and
 * notifies listeners of a change. Editing happens at the end of the text: input is appended and
 * Backspace removes the last code point. The IME's composition is kept apart from the text and is
 * merely displayed until committed. Focus gates the input handlers, and Update moves and blinks
 * the caret.
 */
#include "engine/ui/InputField.h"

#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

bool InputField::Accepts(ContentType type, const std::u32string& cur, size_t pos, char32_t c) {
    if (c < 0x20 || c == 0x7f) return false;  // one line: no control characters
    bool digit = c >= U'0' && c <= U'9';
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::DigitsOnly:
            return digit;
        case ContentType::IntegerNumber:
            if (c == U'-') return pos == 0 && cur.find(U'-') == std::u32string::npos;
            // Refuses a digit placed in front of a leading minus. Filter appends at the end, so
            // this matters to callers that pass another position.
            return digit && !(pos == 0 && !cur.empty() && cur[0] == U'-');
        case ContentType::DecimalNumber:
            if (c == U'-') return pos == 0 && cur.find(U'-') == std::u32string::npos;
            // The point may come first or stand alone, so a reader of the text must cope with an
            // unfinished number such as "-.".
            if (c == U'.') return cur.find(U'.') == std::u32string::npos;
            return digit && !(pos == 0 && !cur.empty() && cur[0] == U'-');
    }
    return false;
}

// Each character is judged against the text built so far: for an integer, "--5" becomes "-5".
// Refused characters do not count towards the limit, and a text already over it is not shortened.
std::string InputField::Filter(const std::string& incoming, std::u32string cur) const {
    for (char32_t c : DecodeUtf8(incoming)) {
        if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
        if (Accepts(contentType, cur, cur.size(), c)) cur.push_back(c);
    }
    return EncodeUtf8(cur);
}

void InputField::SetText(const std::string& t) {
    Apply(Filter(t, {}), true);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    Apply(Filter(t, {}), false);
}

void InputField::Apply(std::string t, bool notify) {
    if (t == text_) {
        // Needed even when the text is unchanged: OnTextInput may just have cleared a composition
        // that is still on display.
        Refresh();
        return;
    }
    text_ = std::move(t);
    Refresh();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    Refresh();
}

void InputField::OnDisable() {
    // Comes before the base class call, so listeners get onEndEdit when a focused field is
    // disabled.
    if (focused_) DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::Update() {
    Selectable::Update();
    UpdateCaret();
}

void InputField::UpdateCaret() {
    Text* t = textComponent.Get();
    Image* caret = caret_.Get();
    if (!focused_ || !t) {
        if (caret && caret->gameObject()->activeSelf()) caret->gameObject()->SetActive(false);
        return;
    }
    if (!caret) {
        auto* o = GameObject::Create("Caret", &t->transform());
        caret = o->AddComponent<Image>();
        caret->raycastTarget = false;
        caret_ = caret;
    }
    // Where the next character would go.
    const TextLayout& l = t->layout();
    auto* crt = caret->rectTransform();
    if (!crt) return;
    const float h = static_cast<float>(t->fontSize()) * 1.1f;
    const float x = l.end.x + 1, y = l.end.y;
    crt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    crt->SetSizeDelta({3, h});
    caret->gameObject()->transform().SetLocalPosition({x, y, 0});
    Color c = t->color();
    c.a = 1;
    caret->SetColor(c);
    double phase = App::Current().clock().unscaledTime() - blinkStart_;
    // Half-second steps, starting visible: a phase of 0.3 gives step 0 and shows the caret, 0.7
    // gives step 1 and hides it.
    bool on = static_cast<long>(phase / 0.5) % 2 == 0;
    if (caret->gameObject()->activeSelf() != on) caret->gameObject()->SetActive(on);
}

void InputField::Refresh() {
    std::string shown = text_;
    // Counts code points and not bytes, so a three-byte Chinese character shows as one asterisk.
    if (contentType == ContentType::Password) shown = std::string(DecodeUtf8(text_).size(), '*');
    shown += composition_;
    blinkStart_ = App::Current().clock().unscaledTime();  // the caret shows at once after a change
    if (Text* t = textComponent.Get()) {
        // Typed text is shown as typed: never as rich text.
        t->SetRichText(false);
        t->SetText(shown);
    }
    if (GameObject* p = placeholder.Get()) {
        // Tests the shown text with its composition, so the placeholder disappears as soon as the
        // IME starts composing.
        bool show = shown.empty();
        if (p->activeSelf() != show) p->SetActive(show);
    }
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    input::EventSystem::Current().SetSelectedGameObject(gameObject());
    // Set here as well as in OnSelect, so focus does not depend on a select event being sent.
    focused_ = true;
    blinkStart_ = App::Current().clock().unscaledTime();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the deselection below, which can come back here through OnDeselect; the test
    // at the top then returns and onEndEdit fires once.
    focused_ = false;
    composition_.clear();
    Refresh();
    // Another object may already hold the selection, and that one must be left alone.
    if (auto* es = input::EventSystem::TryCurrent();
        es && es->currentSelectedGameObject() == gameObject())
        es->SetSelectedGameObject(nullptr);
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(input::PointerEventData& e) {
    Selectable::OnPointerDown(e);
}

void InputField::OnPointerClick(input::PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSelect(input::BaseEventData&) {
    if (!IsInteractable()) return;
    focused_ = true;
}

void InputField::OnDeselect(input::BaseEventData&) {
    DeactivateInputField();
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused_ || !IsInteractable()) return;
    composition_.clear();
    Apply(Filter(utf8, DecodeUtf8(text_)), true);
}

void InputField::OnComposition(const std::string& utf8, int) {
    if (!focused_) return;
    composition_ = utf8;
    Refresh();
}

void InputField::OnKey(input::Key key) {
    if (!focused_) return;
    switch (key) {
        case input::Key::Backspace: {
            if (!composition_.empty()) return;  // the IME edits its own text
            std::u32string cur = DecodeUtf8(text_);
            if (cur.empty()) return;
            cur.pop_back();
            Apply(EncodeUtf8(cur), true);
            break;
        }
        case input::Key::Return:
        // Escape ends the edit just as Return does: the typed text stays and is not rolled back.
        case input::Key::Escape:
            DeactivateInputField();
            break;
        default:
            break;
    }
}

}  // namespace engine::ui
