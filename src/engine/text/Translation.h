#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::ui {
class Text;
}

namespace engine::text {

/// The seam between the texts the engine and the platform stand-ins show and the game's text
/// table, which the framework's localization fills in. Without a translator every call gives
/// its fallback, so a test or a tool that loads no table sees the texts as written.
/// Application-scoped.
struct Translator {
    /// The text of `key` in the player's language; empty when the table has none.
    std::function<std::string(std::string_view key)> byKey;
    /// Called for each Text a template or scene builds, once its "text" field is set: puts a
    /// label written in the templates' language into the player's.
    std::function<void(ui::Text&)> templateText;
};

void SetTranslator(Translator translator);
/// The text of `key` in the player's language, or `fallback` (the text as the code writes it)
/// when there is no translator or it has none for the key.
std::string Translate(std::string_view key, std::string_view fallback);
/// Hands a template's text widget to the translator (nothing happens without one).
void TranslateTemplateText(ui::Text& text);

}  // namespace engine::text
