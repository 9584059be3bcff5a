/*
 * Splits table text into lines and lines into cells, for comma-separated and tab-separated text.
 * ForEachLine finds and numbers the lines for both formats; SplitLine then handles quotes and
 * commas, while the TSV path cuts at tabs alone. LoadCsv is LoadCsvLines with the line numbers
 * dropped. An exception while splitting is logged and ends the reading.
 */
#include "core/CsvUtil.h"

#include <exception>

#include "core/GameLog.h"

namespace core {

namespace {

// CR and LF are not listed, since ForEachLine has already cut the text at them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Calls fn(lineNumber, line) for every non-empty line.
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    int lineNumber = 1;
    size_t start = 0;
    const size_t n = text.size();
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\r' && text[i] != '\n') continue;
        if (i > start && !fn(lineNumber, text.substr(start, i - start))) return;
        if (i < n) {
            // CR LF ends one line; a lone CR or LF ends one line too.
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++lineNumber;
        }
        start = i + 1;
    }
}

// Where the quoted cell opening at `open` ends: the index just past its closing quote when that
// quote is followed by optional blanks and a comma or the line end; npos otherwise.
size_t QuotedEnd(std::string_view line, size_t open) {
    size_t i = open + 1;
    while (i < line.size()) {
        if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                i += 2;  // a doubled quote stays inside the cell
                continue;
            }
            // Other text after the closing quote, as in "a"b, makes SplitLine treat the cell as
            // unquoted and keep its quotes.
            size_t j = i + 1;
            while (j < line.size() && IsBlank(line[j])) ++j;
            if (j == line.size() || line[j] == ',') return i + 1;
            return std::string_view::npos;
        }
        ++i;
    }
    return std::string_view::npos;
}

}  // namespace

CsvRow CsvUtil::SplitLine(std::string_view line) {
    CsvRow cells;
    size_t pos = 0;
    const size_t n = line.size();
    while (pos < n) {
        while (pos < n && IsBlank(line[pos])) ++pos;
        size_t end;
        if (pos < n && line[pos] == '"' && (end = QuotedEnd(line, pos)) != std::string_view::npos) {
            // `end` is one past the closing quote, so both quotes come off the length: for "ab" at
            // pos 0, `end` is 4 and the cell is the 2 characters from index 1.
            cells.emplace_back(line.substr(pos + 1, end - pos - 2));
            pos = end;
            while (pos < n && IsBlank(line[pos])) ++pos;
        } else {
            size_t comma = line.find(',', pos);
            if (comma == std::string_view::npos) comma = n;
            cells.emplace_back(line.substr(pos, comma - pos));
            pos = comma;
        }
        if (pos < n && line[pos] == ',') ++pos;
    }
    // A trailing comma is stepped over without starting a cell, so `a,b` and `a,b,` both give
    // three cells with this one.
    cells.emplace_back();
    return cells;
}

std::optional<std::vector<CsvLine>> CsvUtil::LoadCsvLines(std::string_view csvText) {
    std::vector<CsvLine> lines;
    bool any = false;
    ForEachLine(csvText, [&](int number, std::string_view line) {
        any = true;
        try {
            lines.push_back(CsvLine{number, SplitLine(line)});
        } catch (const std::exception& e) {
            gamelog::Warn("CsvUtil", std::string("config parse error! ") + e.what());
            return false;
        }
        return true;
    });
    if (!any) return std::nullopt;
    return lines;
}

std::optional<CsvTable> CsvUtil::LoadCsv(std::string_view csvText) {
    auto lines = LoadCsvLines(csvText);
    if (!lines) return std::nullopt;
    CsvTable rows;
    rows.reserve(lines->size());
    for (auto& line : *lines) rows.push_back(std::move(line.cells));
    return rows;
}

std::optional<CsvTable> TsvUtil::LoadTsv(std::string_view text) {
    CsvTable rows;
    bool any = false;
    ForEachLine(text, [&](int, std::string_view line) {
        any = true;
        try {
            CsvRow cells;
            size_t start = 0;
            // The piece after the last tab is added even when empty: "a", TAB gives two cells.
            // Unlike SplitLine, no extra cell follows.
            while (true) {
                size_t tab = line.find('\t', start);
                if (tab == std::string_view::npos) {
                    cells.emplace_back(line.substr(start));
                    break;
                }
                cells.emplace_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            rows.push_back(std::move(cells));
        } catch (const std::exception& e) {
            gamelog::Warn("TsvUtil", std::string("config parse error! ") + e.what());
            return false;
        }
        return true;
    });
    if (!any) return std::nullopt;
    return rows;
}

}  // namespace core
