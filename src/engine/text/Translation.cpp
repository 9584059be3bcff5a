/*
 * Looks the translator up in the current App's state on each call, so with no App a set is dropped
 * and lookups give the fallback.
 */
#include "engine/text/Translation.h"

#include "engine/core/App.h"

namespace engine::text {

namespace {

Translator* Current() {
    App* app = App::TryCurrent();
    return app ? &app->State<Translator>() : nullptr;
}

}  // namespace

void SetTranslator(Translator translator) {
    if (Translator* t = Current()) *t = std::move(translator);
}

std::string Translate(std::string_view key, std::string_view fallback) {
    if (Translator* t = Current(); t && t->byKey) {
        std::string text = t->byKey(key);
        // An empty result counts as a missing key, so the fallback shows.
        if (!text.empty()) return text;
    }
    return std::string(fallback);
}

void TranslateTemplateText(ui::Text& text) {
    if (Translator* t = Current(); t && t->templateText) t->templateText(text);
}

}  // namespace engine::text
