/*
 * Converts table text into typed rows and describes the first cell that does not convert. GetCells
 * of a row type calls ReadRows, which builds one row from each line's cells; the constructors read
 * columns by fixed position through Int, Long, Double and Float, and these throw TableCellError
 * for unusable text. ReadRows catches it and adds the line number and field name to the caller's
 * TableError, which Message() turns into readable text. Columns count from 0 in the code and from
 * 1 in that text.
 */
#include "core/TableCells.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "_Base/localization/Localization.h"

namespace core {

namespace tablecell {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Needed because SplitLine keeps the blanks behind an unquoted cell, and the number parsers demand
// that the whole text is used up.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The sign is taken off by hand since from_chars accepts no leading plus. Empty text, a second
// sign, trailing characters as in "12a" and values outside Int all give nullopt.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    // Parse the magnitude wide enough that the most negative value fits.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    using Limits = std::numeric_limits<Int>;
    if (negative) {
        // The negative range reaches one further: for int32_t the magnitude 2147483648 passes here
        // but not in the positive test below.
        if (magnitude > static_cast<uint64_t>(Limits::max()) + 1) return std::nullopt;
        // Subtracting 1 before and after the negation keeps the most negative value from
        // overflowing on the way. For "-0" the unsigned subtraction wraps, the cast gives -1, and
        // the result is 0.
        return static_cast<Int>(-static_cast<int64_t>(magnitude - 1) - 1);
    }
    if (magnitude > static_cast<uint64_t>(Limits::max())) return std::nullopt;
    return static_cast<Int>(magnitude);
}

template <class Real>
std::optional<Real> ParseReal(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Thousands separators may group the integer part.
    std::string digits;
    digits.reserve(s.size());
    bool inInteger = true;
    // Commas are dropped only up to a point or exponent: "1,234.5" is read as 1234.5, while
    // "1.5,2" keeps its comma and fails below. In a table file such a cell must be quoted, or
    // SplitLine would cut it at the comma.
    for (char c : s) {
        if (c == '.' || c == 'e' || c == 'E') inInteger = false;
        if (c == ',' && inInteger) continue;
        digits += c;
    }
    // from_chars accepts a minus itself, so without this test "--5" would come out as 5.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    Real value{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::general);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", which are refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) {
    return ParseInteger<int32_t>(text);
}
std::optional<int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<int64_t>(text);
}
std::optional<double> ParseDouble(std::string_view text) {
    return ParseReal<double>(text);
}
std::optional<float> ParseFloat(std::string_view text) {
    return ParseReal<float>(text);
}

}  // namespace tablecell

namespace {

// A column beyond the line's end reads as empty: a text field becomes empty, a number fails in
// Convert. kEmpty is static because a reference to it is returned.
const std::string& Cell(const CsvRow& cells, int column) {
    static const std::string kEmpty;
    return column < static_cast<int>(cells.size()) ? cells[column] : kEmpty;
}

// The exception carries column and text but not the line, which only ReadRows knows. `what`
// completes the phrase "is not ..." in the message.
template <class T, class Parse>
T Convert(const CsvRow& cells, int column, Parse parse, const char* what) {
    const std::string& text = Cell(cells, column);
    auto value = parse(text);
    if (!value) throw TableCellError{column, text, std::string("not ") + what};
    return *value;
}

int32_t Int(const CsvRow& c, int col) {
    return Convert<int32_t>(c, col, tablecell::ParseInt32, "a 32-bit integer");
}
int64_t Long(const CsvRow& c, int col) {
    return Convert<int64_t>(c, col, tablecell::ParseInt64, "a 64-bit integer");
}
double Double(const CsvRow& c, int col) {
    return Convert<double>(c, col, tablecell::ParseDouble, "a finite number");
}
float Float(const CsvRow& c, int col) {
    return Convert<float>(c, col, tablecell::ParseFloat, "a finite single-precision number");
}

// Skips the three header rows, keeps every later row with more than MinCells - 1 cells (the final
// empty cell counted) and converts it. The first bad cell stops the table.
template <class Row>
std::vector<Row> ReadRows(std::string_view fileText, TableError* error) {
    std::vector<Row> rows;
    auto lines = CsvUtil::LoadCsvLines(fileText);
    // A text without lines gives no rows and leaves `error` untouched, so to the caller it is an
    // empty table, not a failure.
    if (!lines) return rows;
    // The three header rows are counted in non-empty lines, since LoadCsvLines has dropped the
    // empty ones.
    for (size_t i = 3; i < lines->size(); ++i) {
        const CsvLine& line = (*lines)[i];
        // Lines that are too short are skipped without an error.
        if (static_cast<int>(line.cells.size()) < Row::MinCells) continue;
        try {
            rows.emplace_back(line.cells);
        } catch (const TableCellError& e) {
            if (error) {
                error->line = line.lineNumber;
                error->column = e.column;
                // A column without a name gets an empty field, which Message() leaves out.
                error->field = e.column < static_cast<int>(std::size(Row::FieldNames))
                                   ? Row::FieldNames[e.column]
                                   : "";
                error->cell = e.cell;
                error->reason = e.reason;
            }
            return rows;
        }
    }
    return rows;
}

}  // namespace

namespace {
/// Text from a table file for a message: valid UTF-8 as it is, every other byte, and control
/// characters, as \xNN, so a binary file cannot put raw bytes on the terminal.
std::string Printable(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte tells the length: 0xC3 >> 5 is 6, so 2 bytes. Length 0 marks a byte that
        // cannot start a character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Also refused are a sequence cut off by the end of the text, and 0xC0 or 0xC1 as first
        // byte, which would spell an ASCII character in two bytes.
        bool ok = len > 0 && i + len <= text.size() && (c >= 0x20 || len > 1) && c != 0x7f &&
                  !(len == 2 && c < 0xc2);
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // Only this one byte is escaped and the next is judged afresh, so readable text behind
            // a broken sequence survives. Byte 0x1b becomes \x1b.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        }
    }
    return out;
}
}  // namespace

std::string TableError::Message() const {
    std::string m = table.empty() ? std::string("table") : Printable(table);
    if (line > 0) {
        m += ": line " + std::to_string(line);
        if (column >= 0) {
            m += ", column " + std::to_string(column + 1);
            if (!field.empty()) m += " (" + field + ")";
            m += ": \"" + Printable(cell) + "\" is " + reason;
            return m;
        }
    }
    m += ": " + reason;
    return m;
}

// The numbers are column positions in the file, so moving a column there means changing them here.
// serverId and name are taken as text; every other column must parse, or the exception keeps the
// row from being created.
UpGradeItemCell::UpGradeItemCell(const CsvRow& c)
    : id(Int(c, 0)),
      level(Int(c, 1)),
      serverId(Cell(c, 2)),
      name(Cell(c, 3)),
      profit(Double(c, 4)),
      priceInit(Double(c, 5)),
      priceRate(Float(c, 6)),
      priceDiamond(Int(c, 7)),
      mergeExp(Int(c, 8)),
      priceRecycle(Double(c, 9)),
      unlockPrize(Int(c, 10)) {}

std::vector<UpGradeItemCell> UpGradeItemCell::GetCells(std::string_view fileText,
                                                       TableError* error) {
    return ReadRows<UpGradeItemCell>(fileText, error);
}

UnlockLevelCell::UnlockLevelCell(const CsvRow& c)
    : id(Int(c, 0)),
      levelHigh(Int(c, 1)),
      levelMain(Int(c, 2)),
      levelBuyCash(Int(c, 3)),
      levelBuyStar(Int(c, 4)) {}

std::vector<UnlockLevelCell> UnlockLevelCell::GetCells(std::string_view fileText,
                                                       TableError* error) {
    return ReadRows<UnlockLevelCell>(fileText, error);
}

// needExp is read with 64 bits, so it may exceed the range of the other integer columns.
PlayerGradeCell::PlayerGradeCell(const CsvRow& c)
    : id(Int(c, 0)),
      gradeName(Cell(c, 1)),
      needExp(Long(c, 2)),
      diamondTime(Int(c, 3)),
      diamondRate(Float(c, 4)) {}

std::vector<PlayerGradeCell> PlayerGradeCell::GetCells(std::string_view fileText,
                                                       TableError* error) {
    return ReadRows<PlayerGradeCell>(fileText, error);
}

// Column 1 is not read. The casts accept any 32-bit number, so a kind or currency outside the
// enums is stored as it stands.
TaskCell::TaskCell(const CsvRow& c)
    : type(static_cast<TaskType>(Int(c, 0))),
      name(Cell(c, 2)),
      rewardType(static_cast<CoinType>(Int(c, 3))),
      // The reward is written as a whole number and widened.
      rewardValue(static_cast<double>(Int(c, 4))),
      needTime(Int(c, 5)) {}

// Takes ready values without parsing, so it raises no TableCellError.
TaskCell::TaskCell(TaskType type_, std::string name_, CoinType rewardType_, double rewardValue_,
                   int32_t needTime_)
    : type(type_),
      name(std::move(name_)),
      rewardType(rewardType_),
      rewardValue(rewardValue_),
      needTime(needTime_) {}

std::vector<TaskCell> TaskCell::GetCells(std::string_view fileText, TableError* error) {
    return ReadRows<TaskCell>(fileText, error);
}

// The key follows the id, not the row's position: id 7 asks for "egg_name_7", with the table's own
// name passed along.
std::string UpGradeItemCell::shownName() const {
    return BaseFramework::Localization::Text("egg_name_" + std::to_string(id), name);
}

// The key uses the kind's number, so DailyLogin asks for "task_name_1"; renumbering TaskType would
// change the keys.
std::string TaskCell::shownName() const {
    return BaseFramework::Localization::Text(
        "task_name_" + std::to_string(static_cast<int32_t>(type)), name);
}

}  // namespace core
