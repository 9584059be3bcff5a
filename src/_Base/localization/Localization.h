#pragma once

// A text table keyed by string with one column per language, read from comma-separated text.
// The game writes its own texts in Chinese and never loads a table, so every lookup then falls
// back to the caller's default; the table is there for builds that ship one.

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
    };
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
