/*
 * Parses the comma-separated text table, answers lookups from it and translates template labels
 * through a reverse index. Start loads the resource, Init fills the current application's Table
 * and has IndexTemplateTexts map template texts back to keys, and then Start hands GetText and
 * TranslateTemplateLabel to the engine. The lookups read that Table at call time, so a later Init
 * changes what they return. Nothing here takes a lock, so Init must not run alongside a lookup.
 */
#include "_Base/localization/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/text/Translation.h"
#include "engine/ui/Text.h"

namespace BaseFramework {

namespace {

// Null without a current application, so callers must test it: Init throws, while the lookups
// return a default.
Localization::Table* CurrentTable() {
    engine::App* app = engine::App::TryCurrent();
    return app ? &app->State<Localization::Table>() : nullptr;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for a negative char, which the bytes of UTF-8
    // text can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// After a closing quote at `close`: white space, then a comma or the end of the line. Returns the
// position after the comma (or the line's length), or npos when the quoted form does not fit.
size_t AfterQuoted(std::string_view line, size_t close) {
    size_t p = close + 1;
    while (p < line.size() && IsSpace(line[p])) ++p;
    if (p == line.size()) return p;
    return line[p] == ',' ? p + 1 : std::string_view::npos;
}

}  // namespace

// Walks the line from cell to cell: `pos` is where a cell starts and `next` where the following
// one does. The quoted form is tried first; if it does not fit, `next` stays npos and the plain
// form takes over, opening quote included.
std::vector<std::string> Localization::SplitCells(std::string_view line) {
    std::vector<std::string> cells;
    size_t pos = 0;
    // Every position yields a cell; only the one at the line's end can be empty-handed.
    while (pos <= line.size()) {
        size_t p = pos;
        while (p < line.size() && IsSpace(line[p])) ++p;
        std::string value;
        size_t next = std::string_view::npos;
        if (p < line.size() && line[p] == '"') {
            // Candidates for the closing quote: each quote reached while the text so far holds
            // only doubled quotes. The longest candidate that is followed by a comma or the end
            // wins, as a greedy pattern would choose.
            std::vector<size_t> closes;
            size_t i = p + 1;
            while (i < line.size()) {
                if (line[i] != '"') {
                    ++i;
                    continue;
                }
                closes.push_back(i);
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    i += 2;
                } else {
                    break;  // a lone quote: no longer text can follow it
                }
            }
            // The first half of a doubled quote is followed by another quote, which AfterQuoted
            // rejects, so just the lone quote that stopped the scan can close the cell. In
            // `"b""",x` the candidates are 2 and 4; 4 fits and the value is `b""`.
            for (auto it = closes.rbegin(); it != closes.rend(); ++it) {
                size_t after = AfterQuoted(line, *it);
                if (after != std::string_view::npos) {
                    value.assign(line.substr(p + 1, *it - p - 1));
                    next = after;
                    break;
                }
            }
        }
        if (next == std::string_view::npos) {
            // White space before the comma stays in a plain cell. GetText trims spaces from texts,
            // but a key is stored as it stands here.
            size_t comma = line.find(',', p);
            if (comma == std::string_view::npos) {
                value.assign(line.substr(p));
                next = line.size();
            } else {
                value.assign(line.substr(p, comma - p));
                next = comma + 1;
            }
        }
        // `k,,Hi` gives {k, Hi}, so Hi lands in the first language's column. A quoted space is not
        // empty and holds its column.
        if (!value.empty()) cells.push_back(std::move(value));
        // For `a,b` the positions are 0, 2 and 3; at 3, the line's length, `next` is 3 again and
        // the loop ends.
        if (next == pos) break;  // the empty cell at the line's end
        pos = next;
    }
    return cells;
}

void Localization::Init(std::string_view textConfig, std::string_view langguage) {
    Table* table = CurrentTable();
    if (!table) {
        Log::E("Localization", "config parse error! no application");
        throw LocalizationError("no application");
    }
    if (langguage.find("cn") != std::string_view::npos) {
        table->_localLanguage = "cn";
    } else if (langguage.find("en") != std::string_view::npos) {
        table->_localLanguage = "en";
    } else {
        table->_localLanguage = std::string(DEFAULT_LANGUAGE);
    }
    // Cleared before anything is parsed, so a failed Init never leaves rows of the previous table
    // behind.
    table->_languages.clear();
    table->_localizationText.clear();
    table->_keyOfTemplateText.clear();

    std::vector<std::string_view> lines;
    size_t start = 0;
    // Runs one step past the end so that a last line without a line break is kept. Either break
    // character ends a line and empty lines are dropped, which covers CRLF. Quotes are not looked
    // at, so a quoted cell cannot span lines.
    for (size_t i = 0; i <= textConfig.size(); ++i) {
        if (i == textConfig.size() || textConfig[i] == '\n' || textConfig[i] == '\r') {
            if (i > start) lines.push_back(textConfig.substr(start, i - start));
            start = i + 1;
        }
    }
    // Empty text is no error: the language is set and lookups give their defaults. Start relies on
    // this when the resource is missing.
    if (lines.empty()) return;

    try {
        std::vector<std::string> header = SplitCells(lines[0]);
        if (header.size() < 2) throw LocalizationError("localization language not define!");
        // `key,cn,en` maps cn to 0 and en to 1. The heading of the key column must not be empty,
        // as SplitCells would drop it and a language would take its place.
        for (size_t i = 1; i < header.size(); ++i) {
            std::string code = Lower(header[i]);
            if (!table->_languages.emplace(code, static_cast<int>(i - 1)).second)
                throw LocalizationError("duplicate language:" + code);
        }
        const size_t columns = header.size() - 1;
        for (size_t l = 1; l < lines.size(); ++l) {
            std::vector<std::string> cells = SplitCells(lines[l]);
            if (cells.empty() || cells[0].empty()) continue;
            if (table->_localizationText.count(cells[0]))
                throw LocalizationError("duplicate key:" + cells[0]);
            if (cells.size() - 1 > columns) {
                // More texts than languages: the extra cells have no column to go to.
                Log::W("Localization", "key {0} has {1} texts for {2} languages; extra ignored",
                       cells[0], cells.size() - 1, columns);
            }
            // Sized to the languages, so a short row is padded with empty texts and lookups for
            // those give the default.
            std::vector<std::string> texts(columns);
            for (size_t c = 1; c < cells.size() && c - 1 < columns; ++c)
                texts[c - 1] = std::move(cells[c]);
            table->_localizationText.emplace(std::move(cells[0]), std::move(texts));
        }
    } catch (const std::exception& e) {
        Log::E("Localization", std::string("config parse error! ") + e.what());
        // The rows read so far stay in use after the throw, so they need their reverse index too.
        IndexTemplateTexts(*table);
        throw;
    }
    IndexTemplateTexts(*table);
}

void Localization::IndexTemplateTexts(Table& table) {
    auto column = table._languages.find(std::string(TEMPLATE_LANGUAGE));
    // Without this return GetText would fall back to the default language's column and its texts
    // would be indexed as template texts.
    if (column == table._languages.end()) return;
    for (const auto& [key, texts] : table._localizationText) {
        // GetText trims the text and turns backslash-n into line breaks, the form a label is
        // compared in. It reads the current application's table, so `table` must be that one.
        std::string text = GetText(key, TEMPLATE_LANGUAGE);
        // When two keys share a text, emplace keeps the one the unordered map yields first, which
        // need not be the earlier row.
        if (!text.empty()) table._keyOfTemplateText.emplace(std::move(text), key);
    }
}

namespace {

// The smallest size a label shown in another language than the templates' may shrink to: small
// print, still readable.
constexpr int kMinFitFontSize = 12;

void TranslateTemplateLabel(engine::ui::Text& label) {
    const Localization::Table* table = CurrentTable();
    if (!table || table->_localLanguage == Localization::TEMPLATE_LANGUAGE) return;
    if (auto key = table->_keyOfTemplateText.find(label.text());
        key != table->_keyOfTemplateText.end()) {
        // An empty translation leaves the template's text on the label.
        if (std::string text = Localization::GetText(key->second); !text.empty())
            label.SetText(std::move(text));
    }
    // The widgets were laid out for Chinese, which says most things in fewer columns: a longer
    // text shrinks to fit rather than run out of its widget (the code sets texts on these
    // widgets too).
    if (!label.bestFit()) {
        // A label that already has best fit on keeps its own minimum size.
        label.SetBestFit(true);
        label.SetMinFontSize(kMinFitFontSize);
    }
}

}  // namespace

bool Localization::Start(std::string_view language) {
    bool ok = true;
    auto text = engine::resources::Resources::Current().LoadText(TABLE_PATH);
    if (!text) {
        Log::E("Localization", "no table {0}; the game shows its own texts", TABLE_PATH);
        text.emplace();
        ok = false;
    }
    try {
        Init(*text, language);
    } catch (const LocalizationError&) {
        ok = false;  // logged; the rows read before the fault are used
    }
    // Installed even when loading failed, so the rows that were read still serve.
    engine::text::SetTranslator(
        {[](std::string_view key) { return GetText(key); }, TranslateTemplateLabel});
    return ok;
}

std::string Localization::Text(std::string_view key, std::string_view fallback) {
    return GetText(key, {}, fallback);
}

std::optional<std::string> Localization::LanguageCode(std::string_view word) {
    const std::string w = Lower(word);
    if (w == "en") return "en";
    if (w == "zh" || w == "cn") return "cn";
    return std::nullopt;
}

std::string Localization::PickLanguage(std::string_view flag, std::string_view setting) {
    if (auto code = LanguageCode(flag)) return *code;
    if (!setting.empty()) {
        if (auto code = LanguageCode(setting)) return *code;
        Log::W("Localization",
               "the language setting '{0}' is neither en nor zh; the locale decides", setting);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset. The first one with a value settles the
        // matter: LC_ALL=C with LANG=en_US gives "cn".
        if (!value || !*value) continue;
        const std::string_view locale(value);
        const bool english =
            locale.substr(0, 2) == "en" &&
            (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
        return english ? "en" : "cn";
    }
    return "cn";
}

std::string Localization::GetText(std::string_view key, std::string_view language,
                                  std::string_view defaultValue) {
    const Table* table = CurrentTable();
    std::string lang(language);
    if (lang.empty() && table) lang = table->_localLanguage;
    if (lang.empty() || !table || table->_localizationText.empty() || key.empty())
        return std::string(defaultValue);
    auto entry = table->_localizationText.find(std::string(key));
    if (entry == table->_localizationText.end()) return std::string(defaultValue);

    // Codes are stored in lower case and `lang` is not converted, so "EN" is not found and reads
    // the default column.
    auto column = table->_languages.find(lang);
    if (column == table->_languages.end())
        column = table->_languages.find(std::string(DEFAULT_LANGUAGE));
    if (column == table->_languages.end()) return std::string(defaultValue);
    const auto& texts = entry->second;
    if (column->second < 0 || static_cast<size_t>(column->second) >= texts.size() ||
        texts[column->second].empty())
        return std::string(defaultValue);

    std::string_view text = texts[column->second];
    while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    // Any other backslash is copied as it stands, and there is no escape for a literal
    // backslash-n.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Empty without an application or before the first Init.
std::string Localization::currentLanguage() {
    const Table* table = CurrentTable();
    return table ? table->_localLanguage : std::string();
}

int Localization::LanguageIndex(std::string_view language) {
    const Table* table = CurrentTable();
    if (!table) return -1;
    auto it = table->_languages.find(std::string(language));
    return it == table->_languages.end() ? -1 : it->second;
}

size_t Localization::keyCount() {
    const Table* table = CurrentTable();
    return table ? table->_localizationText.size() : 0;
}

void LocalizotionText::Awake() {
    // Without a key the label keeps the text it was given.
    if (key.empty()) return;
    if (auto* text = GetComponent<engine::ui::Text>()) {
        text->SetText(Localization::GetText(key));
    } else {
        Log::W("Localization", "{0} has a text key but no text widget", name());
    }
}

}  // namespace BaseFramework
