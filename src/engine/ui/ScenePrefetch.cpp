/*
 * Walks a scene's or template's JSON tree and turns its Text components into glyph requests, one
 * per rich-text run plus a digit set where needed. GlyphRequestsOf picks the roots, and
 * CollectTexts appends to one shared vector, a parent's texts before its children's.
 * PrefetchScenes passes GlyphRequestsOf on as the callback.
 */
#include "engine/ui/ScenePrefetch.h"

#include <algorithm>

#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

void CollectTexts(const resources::Json& node, std::vector<text::GlyphRequest>& out) {
    if (!node.is_object()) return;
    if (auto components = node.find("components");
        components != node.end() && components->is_array()) {
        // Stands in for absent or wrongly typed fields: a fontSize of 24.5 is no integer, so the
        // default size is used.
        const TextSettings defaults;
        for (const resources::Json& c : *components) {
            if (!c.is_object() || c.value("type", std::string()) != "Text") continue;
            const auto text = c.find("text");
            if (text == c.end() || !text->is_string()) continue;
            const auto size = c.find("fontSize");
            const int pixelSize =
                size != c.end() && size->is_number_integer() ? size->get<int>() : defaults.fontSize;
            const auto bold = c.find("bold");
            const bool baseBold =
                bold != c.end() && bold->is_boolean() ? bold->get<bool>() : defaults.bold;
            const auto rich = c.find("richText");
            const bool richText =
                rich != c.end() && rich->is_boolean() ? rich->get<bool>() : defaults.richText;
            for (TextRun& run : ParseRichText(text->get<std::string>(), richText, baseBold)) {
                const bool number = std::any_of(run.text.begin(), run.text.end(),
                                                [](char32_t ch) { return ch >= '0' && ch <= '9'; });
                // A run "Lv 7" at size 30 gives two requests, "0123456789." and "Lv 7", both at
                // size 30 and the run's weight.
                if (number) out.push_back({U"0123456789.", pixelSize, run.bold});
                // Moves the text out, so the digit scan has to come first.
                out.push_back({std::move(run.text), pixelSize, run.bold});
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (const resources::Json& child : *children) CollectTexts(child, out);
}

}  // namespace

std::vector<text::GlyphRequest> GlyphRequestsOf(const resources::Json& doc) {
    std::vector<text::GlyphRequest> out;
    if (auto objects = doc.find("objects"); objects != doc.end() && objects->is_array()) {
        for (const resources::Json& node : *objects) CollectTexts(node, out);
    } else {
        CollectTexts(doc, out);  // a template: one tree
    }
    return out;
}

void PrefetchScenes(const std::vector<std::string>& names) {
    resources::PrefetchScenes(names, GlyphRequestsOf);
}

}  // namespace engine::ui
