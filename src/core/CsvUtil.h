#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

using CsvRow = std::vector<std::string>;
using CsvTable = std::vector<CsvRow>;

/// One non-empty line of a table text with the line number it had in the text (1-based; CR LF,
/// CR and LF each end one line), so a format error can point at the line a designer edits.
struct CsvLine {
    int lineNumber = 0;
    CsvRow cells;
};

/// Comma-separated tables as the game tables are written.
///
/// Lines end at every CR and every LF; empty lines vanish (a line of blanks stays). A cell may be
/// quoted when its closing quote is followed, after optional blanks, by a comma or the line end;
/// the quotes are dropped but a doubled quote inside keeps both characters. Unquoted cells run to
/// the next comma and keep trailing blanks. Every line gets one extra empty cell at its end, which
/// the row-length tests of the tables count.
class CsvUtil {
  public:
    /// The rows, or absent when the text holds no line at all.
    static std::optional<CsvTable> LoadCsv(std::string_view csvText);
    /// The same with each row's line number.
    static std::optional<std::vector<CsvLine>> LoadCsvLines(std::string_view csvText);
    /// The cells of one line (no CR or LF inside).
    static CsvRow SplitLine(std::string_view line);
};

/// Tab-separated tables: the same line handling; cells split at every TAB, kept as they are.
class TsvUtil {
  public:
    static std::optional<CsvTable> LoadTsv(std::string_view text);
};

}  // namespace core
