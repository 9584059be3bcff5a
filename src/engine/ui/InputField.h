#pragma once

#include <string>

#include "engine/core/Handle.h"
#include "engine/input/EventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

/// A one-line text entry. A click focuses it (the platform then turns text input and the IME
/// on); typed text is filtered by `contentType` and `characterLimit`; the IME's composition shows
/// after the text until it is committed; Backspace deletes, Return or a click elsewhere ends the
/// edit. The placeholder shows while the field is empty. While focused a blinking caret (a child
/// object "Caret") follows the text.
class InputField : public Selectable,
                   public input::IPointerClickHandler,
                   public input::ISelectHandler,
                   public input::IDeselectHandler,
                   public input::ITextInputHandler {
  public:
    enum class ContentType {
        Standard,
        /// Digits with an optional leading minus.
        IntegerNumber,
        /// Digits, one decimal point, an optional leading minus.
        DecimalNumber,
        /// Digits only.
        DigitsOnly,
        /// Any text, shown as asterisks.
        Password,
    };

    Handle<Text> textComponent;
    Handle<GameObject> placeholder;
    ContentType contentType = ContentType::Standard;
    /// Most characters (code points) the field holds; 0 = no limit.
    int characterLimit = 0;
    EventChain<const std::string&> onValueChanged;
    EventChain<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    /// Sets the text (filtered like typing) and notifies when it changed.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused_; }
    const std::string& composition() const { return composition_; }

    /// Gives the field the keyboard focus (as a click does).
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(input::PointerEventData& e) override;
    void OnPointerDown(input::PointerEventData& e) override;
    void OnSelect(input::BaseEventData& e) override;
    void OnDeselect(input::BaseEventData& e) override;
    void OnTextInput(const std::string& utf8) override;
    void OnComposition(const std::string& utf8, int cursor) override;
    void OnKey(input::Key key) override;

    /// Whether `c` may go at position `pos` of `current` under `type`.
    static bool Accepts(ContentType type, const std::u32string& current, size_t pos, char32_t c);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    std::string Filter(const std::string& incoming, std::u32string current) const;
    void Apply(std::string t, bool notify);
    void Refresh();
    /// Places and blinks the caret after the shown text while focused.
    void UpdateCaret();

    std::string text_;
    Handle<Image> caret_;
    std::string composition_;
    bool focused_ = false;
    double blinkStart_ = 0;
};

}  // namespace engine::ui
