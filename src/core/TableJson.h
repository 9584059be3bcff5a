#pragma once

#include <nlohmann/json.hpp>

#include "core/TableCells.h"

namespace core {

/// Table rows as JSON objects with the row fields' names and typed values, in field order.
/// Single-precision fields are written with the digits they were read from (1.2, not
/// 1.2000000476837158).
namespace tablejson {
nlohmann::ordered_json ToJson(const UpGradeItemCell& row);
nlohmann::ordered_json ToJson(const UnlockLevelCell& row);
nlohmann::ordered_json ToJson(const PlayerGradeCell& row);
nlohmann::ordered_json ToJson(const TaskCell& row);
/// {"upGradeItemCells": [...], "unlockLevelCells": [...], "playerGradeCells": [...],
///  "taskCells": [...]} of the tables ConfigManager holds.
nlohmann::ordered_json LoadedTables();
}  // namespace tablejson

}  // namespace core
