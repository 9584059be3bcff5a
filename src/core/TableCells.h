#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Const.h"
#include "core/CsvUtil.h"

namespace core {

/// Why a game table could not be read: the table, where in its text, and what was found there.
struct TableError {
    std::string table;  // resource name ("config/upgradeItem") or file path
    int line = 0;       // line number in the text, 1-based; 0 when the text itself is missing
    int column = -1;    // 0-based column index; -1 when no cell is concerned
    std::string field;  // the row field the column holds
    std::string cell;   // the text found in the cell
    std::string reason;

    /// One line for logs and the table check, naming the table, the line and the column.
    std::string Message() const;
};

/// Raised by a row constructor for a cell that does not hold its column's type. Caught by the
/// table readers; never leaves the table code.
struct TableCellError {
    int column;
    std::string cell;
    std::string reason;
};

/// One egg level. Row k of the table describes level k + 1; `id` and `level` carry no behaviour.
struct UpGradeItemCell {
    /// Seconds of one station earning cycle.
    static constexpr int ProfitInterval = 10;
    static constexpr int MinCells = 11;  // more than 10 cells, the final empty cell counted
    static constexpr const char* FieldNames[11] = {
        "id",        "level",        "serverId", "name",         "profit",     "priceInit",
        "priceRate", "priceDiamond", "mergeExp", "priceRecycle", "unlockPrize"};

    int32_t id = 0;
    int32_t level = 0;
    std::string serverId;
    std::string name;
    double profit = 0;
    double priceInit = 0;
    float priceRate = 0;
    int32_t priceDiamond = 0;
    int32_t mergeExp = 0;
    double priceRecycle = 0;
    int32_t unlockPrize = 0;

    UpGradeItemCell() = default;
    /// Converts one row's cells by position; throws TableCellError for a cell of the wrong type.
    explicit UpGradeItemCell(const CsvRow& cells);

    /// The name shown to the player: the localization table's "egg_name_<id>", else `name`.
    std::string shownName() const;

    static std::vector<UpGradeItemCell> GetCells(std::string_view fileText,
                                                 TableError* error = nullptr);
};

/// What may be bought while the highest egg level is k + 1 (row k).
struct UnlockLevelCell {
    static constexpr int MinCells = 5;
    static constexpr const char* FieldNames[5] = {"id", "levelHigh", "levelMain", "levelBuyCash",
                                                  "levelBuyStar"};

    int32_t id = 0;
    int32_t levelHigh = 0;
    int32_t levelMain = 0;
    /// Highest egg level sold for coins (shop and quick-buy).
    int32_t levelBuyCash = 0;
    /// Highest egg level sold for diamonds in the shop.
    int32_t levelBuyStar = 0;

    UnlockLevelCell() = default;
    explicit UnlockLevelCell(const CsvRow& cells);

    static std::vector<UnlockLevelCell> GetCells(std::string_view fileText,
                                                 TableError* error = nullptr);
};

/// One player grade (row k is grade k + 1). Served, but no rule reads it.
struct PlayerGradeCell {
    static constexpr int MinCells = 5;
    static constexpr const char* FieldNames[5] = {"id", "gradeName", "needExp", "diamondTime",
                                                  "diamondRate"};

    int32_t id = 0;
    std::string gradeName;
    int64_t needExp = 0;
    int32_t diamondTime = 0;
    float diamondRate = 0;

    PlayerGradeCell() = default;
    explicit PlayerGradeCell(const CsvRow& cells);

    static std::vector<PlayerGradeCell> GetCells(std::string_view fileText,
                                                 TableError* error = nullptr);
};

/// One task kind. File columns: type, (unused), name, rewardType, rewardValue, needTime.
struct TaskCell {
    static constexpr int MinCells = 6;
    // Field of each file column; column 1 is not stored.
    static constexpr const char* FieldNames[6] = {"type",        "",        "name", "rewardType",
                                                  "rewardValue", "needTime"};

    TaskType type = TaskType::DailyLogin;
    std::string name;
    CoinType rewardType = CoinType::Money;
    double rewardValue = 0;
    /// How many times the action must be done.
    int32_t needTime = 0;

    TaskCell() = default;
    explicit TaskCell(const CsvRow& cells);
    TaskCell(TaskType type, std::string name, CoinType rewardType, double rewardValue,
             int32_t needTime);

    /// The name shown to the player: the localization table's "task_name_<type>", else `name`.
    std::string shownName() const;

    static std::vector<TaskCell> GetCells(std::string_view fileText, TableError* error = nullptr);
};

/// Cell conversions of the tables: surrounding blanks and a leading sign allowed; reals also take
/// a decimal point, an exponent and thousands separators. Absent when the text is not a number of
/// the type (or, for reals, not finite).
namespace tablecell {
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
}  // namespace tablecell

}  // namespace core
