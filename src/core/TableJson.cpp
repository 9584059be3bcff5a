/*
 * Turns table rows into ordered JSON objects and gathers the four tables ConfigManager holds into
 * one. LoadedTables hands each table to Array, which calls ToJson on each row; overload resolution
 * picks the version for the row type. Keys come out in the order the initializer lists give them,
 * so reordering entries changes the output.
 */
#include "core/TableJson.h"

#include <charconv>
#include <string>

#include "core/ConfigManager.h"

namespace core {

namespace tablejson {
namespace {

// The shortest decimal that reads back as the same float, as a double.
double Widen(float value) {
    char buf[32];
    // A plain cast to double would show the float's rounding error as extra digits; the trip
    // through the shortest text avoids it. to_chars writes no terminator, so the end pointer has
    // to bound the parse.
    auto end = std::to_chars(buf, buf + sizeof(buf), value).ptr;
    double out = 0;
    std::from_chars(buf, end, out);
    return out;
}

template <class Row>
nlohmann::ordered_json Array(const std::vector<Row>& rows) {
    // Starts as an explicit array so that a table without rows gives [] and not null.
    auto out = nlohmann::ordered_json::array();
    for (const auto& row : rows) out.push_back(ToJson(row));
    return out;
}

}  // namespace

nlohmann::ordered_json ToJson(const UpGradeItemCell& r) {
    return {{"id", r.id},
            {"level", r.level},
            {"serverId", r.serverId},
            {"name", r.name},
            {"profit", r.profit},
            {"priceInit", r.priceInit},
            {"priceRate", Widen(r.priceRate)},
            {"priceDiamond", r.priceDiamond},
            {"mergeExp", r.mergeExp},
            {"priceRecycle", r.priceRecycle},
            {"unlockPrize", r.unlockPrize}};
}

nlohmann::ordered_json ToJson(const UnlockLevelCell& r) {
    return {{"id", r.id},
            {"levelHigh", r.levelHigh},
            {"levelMain", r.levelMain},
            {"levelBuyCash", r.levelBuyCash},
            {"levelBuyStar", r.levelBuyStar}};
}

nlohmann::ordered_json ToJson(const PlayerGradeCell& r) {
    return {{"id", r.id},
            {"gradeName", r.gradeName},
            {"needExp", r.needExp},
            {"diamondTime", r.diamondTime},
            {"diamondRate", Widen(r.diamondRate)}};
}

nlohmann::ordered_json ToJson(const TaskCell& r) {
    // Both enums go out as their numeric values.
    return {{"type", static_cast<int32_t>(r.type)},
            {"name", r.name},
            {"rewardType", static_cast<int32_t>(r.rewardType)},
            {"rewardValue", r.rewardValue},
            {"needTime", r.needTime}};
}

nlohmann::ordered_json LoadedTables() {
    return {{"upGradeItemCells", Array(ConfigManager::upGradeItemCells())},
            {"unlockLevelCells", Array(ConfigManager::unlockLevelCells())},
            {"playerGradeCells", Array(ConfigManager::playerGradeCells())},
            {"taskCells", Array(ConfigManager::taskCells())}};
}

}  // namespace tablejson

}  // namespace core
