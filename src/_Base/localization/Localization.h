#pragma once

// A text table keyed by string with one column per language, read from comma-separated text.
// The game ships one (assets/localization/text.csv: key, cn, en) and loads it at start in the
// player's language. Its code and templates are written in Chinese: a lookup's fallback is the
// Chinese text, and a template's Chinese label is the key to its row (the templates stay
// readable, and a test or tool without the table sees the game as written).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"

namespace BaseFramework {

/// Raised by Localization::Init for a table it cannot read (after the line has been logged).
class LocalizationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Localization {
  public:
    static constexpr std::string_view DEFAULT_LANGUAGE = "en";

    /// Loads a table and picks the current language ("cn" when `langguage` contains "cn", else
    /// "en" when it contains "en", else the default). The first line names the languages, every
    /// other line is a key and its texts. A table that cannot be read is logged with the tag
    /// "Localization" and raises LocalizationError; the lines read before the fault stay.
    /// A second Init replaces the table of the first.
    static void Init(std::string_view textConfig, std::string_view langguage);

    /// The text of `key` in `language` (the current one when empty); a language the table does
    /// not have reads the default language's column. `defaultValue` when there is no table, no
    /// such key, or an empty entry. Spaces and double quotes around the text are dropped and every
    /// backslash-n becomes a line break.
    static std::string GetText(std::string_view key, std::string_view language = {},
                               std::string_view defaultValue = {});

    /// The language the code and the templates are written in.
    static constexpr std::string_view TEMPLATE_LANGUAGE = "cn";
    /// The resource path of the shipped table.
    static constexpr std::string_view TABLE_PATH = "localization/text";

    /// Loads the shipped table and makes `language` ("cn" or "en") the current one, and hands
    /// the table to the engine (engine::text::Translator): the templates' labels and the SDK
    /// stand-ins' texts then come out in that language too, and a label in another language
    /// than the templates' shrinks to fit its widget. A table that is missing or cannot be read
    /// is logged; the texts read before the fault are used, every other keeps its fallback.
    static bool Start(std::string_view language);
    /// The text of `key` in the current language; `fallback` (the code's Chinese text) when the
    /// table lacks it.
    static std::string Text(std::string_view key, std::string_view fallback);
    /// The game's language, "en" or "cn": `flag` (--language) when it names one, else `setting`
    /// (the `language` setting), else the locale: the first of LC_ALL, LC_MESSAGES and LANG that
    /// is set decides, and only an English one ("en", "en_GB.UTF-8") gives "en". C, POSIX, any
    /// other language or no locale give "cn". A setting that names no language is logged.
    static std::string PickLanguage(std::string_view flag, std::string_view setting);
    /// "en" for "en", "cn" for "zh" or "cn" (in any case); nullopt for anything else.
    static std::optional<std::string> LanguageCode(std::string_view word);

    static std::string currentLanguage();
    /// Column of a language code (lower case), or -1.
    static int LanguageIndex(std::string_view language);
    static size_t keyCount();

    /// The cells of one table line: a cell is a double-quoted text (doubled quotes inside kept as
    /// written) or the text up to the next comma, with the white space before it skipped. Empty
    /// cells are dropped, so the cells after one move a column to the left.
    static std::vector<std::string> SplitCells(std::string_view line);

    /// Application-scoped table (the static interface above reads the current application's).
    struct Table {
        std::unordered_map<std::string, int> _languages;
        std::unordered_map<std::string, std::vector<std::string>> _localizationText;
        std::string _localLanguage;
        /// A template-language text (as GetText gives it) -> its key; the first key wins.
        std::unordered_map<std::string, std::string> _keyOfTemplateText;
    };

  private:
    static void IndexTemplateTexts(Table& table);
};

/// A label that shows the table's text of `key` when it is created. A key the table lacks leaves
/// the label's text empty.
class LocalizotionText : public engine::Component {
  public:
    std::string key;

    std::string TypeName() const override { return "LocalizotionText"; }

  protected:
    void Awake() override;
};

}  // namespace BaseFramework
