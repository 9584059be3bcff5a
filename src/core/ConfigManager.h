#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TableCells.h"
#include "engine/core/Routine.h"

namespace core {

/// The four game tables, loaded once during the loading screen and read-only afterwards.
/// Rows are addressed by position: row k describes level (or grade) k + 1.
class ConfigManager {
  public:
    static constexpr const char* UpgradeItemName = "config/upgradeItem";
    static constexpr const char* UnlockLevelName = "config/unlockLevel";
    static constexpr const char* PlayerGradeName = "config/playerGrade";
    static constexpr const char* TaskItemName = "config/taskItem";

    /// Fetches the text of a table resource by name ("config/upgradeItem"); absent when it cannot
    /// be read. By default the tables are the engine's text resources of those names.
    using TextSource = std::function<std::optional<std::string>(std::string_view name)>;

    /// Loads the four tables, one per frame, as the loading screen waits for it. A table that is
    /// missing or has a bad cell stops the load: the error is logged and kept in loadError(), and
    /// the tables not yet read stay empty.
    static engine::Routine LoadConfig();
    /// The same load at once, for tools and tests. True when all four tables were read.
    static bool LoadConfigNow();

    static bool isLoaded();
    static const std::optional<TableError>& loadError();

    /// Reads the tables from `<dir>/<last part of the name>.csv` instead of the resources
    /// (empty: the resources again).
    static void SetTableDirectory(std::string dir);
    static const std::string& tableDirectory();
    /// Replaces the text source (a test's texts); empty restores the default.
    static void SetTextSource(TextSource source);
    /// The one place the tables' texts come from.
    static std::optional<std::string> FetchTableText(std::string_view name);

    static const std::vector<UpGradeItemCell>& upGradeItemCells();
    static const std::vector<UnlockLevelCell>& unlockLevelCells();
    static const std::vector<PlayerGradeCell>& playerGradeCells();
    static const std::vector<TaskCell>& taskCells();

    static int upGradeItemCellCount();
    /// The highest egg level the board can hold: a merge makes at most the level of the egg
    /// table's last row but one (0 before the tables are loaded).
    static int topEggLevel();
    static int unLockLevelCellCount();
    static int playerGradeCellCount();

    /// The egg row at 0-based `index` (callers pass level - 1).
    static std::optional<UpGradeItemCell> GetUpGradeItemCall(int index);
    /// The unlock row that applies while the highest egg level is `maxEggLevel`.
    static std::optional<UnlockLevelCell> GetUnlockLevelCell(int maxEggLevel);
    static std::optional<PlayerGradeCell> GetPlayerGradeCell(int level);
    /// The first task row of `type`, in file order.
    static std::optional<TaskCell> GetTaskCell(TaskType type);

    /// Direct row access for hot paths; null when absent. Valid until the next load.
    static const UpGradeItemCell* FindUpGradeItem(int index);

    /// Why the loaded tables cannot be played with (no rows; fewer unlock rows than egg levels
    /// the board reaches; a task kind without a row); empty when they can. The game start and
    /// the table check refuse such tables; the load itself reads whatever is there.
    static std::string UnplayableReason();

  private:
    static bool LoadTable(int which);
    static bool StoreTable(int which, const std::optional<std::string>& text);
};

}  // namespace core
