/*
 * Checks how the game's CSV tables are parsed and how ConfigManager loads them and looks rows up.
 * The first tests give text straight to the cell types, covering number formats, skipped lines and
 * the position reported for a bad cell. The fixture then supplies whole tables from memory through
 * a replaceable text source, and loads them at once or as a routine over several frames. The last
 * tests load the shipped tables and check limits that their numbers have to keep. ConfigManager is
 * static, so each test chooses its source before loading.
 */
#include "core/ConfigManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"

using core::CoinType;
using core::ConfigManager;
using core::TableError;
using core::TaskCell;
using core::TaskType;
using core::UnlockLevelCell;
using core::UpGradeItemCell;

namespace {

// Three header lines, which the parser skips without reading: cells are matched by position, so
// these names are only for the reader.
const std::string kEggHeader =
    "id,level,serverId,name,profit,priceInit,priceRate,priceDiamond,"
    "mergeExp,priceRecycle,unlockPrize\nint\n说明\n";

// Builds a full row of eleven cells; level 2 gives "2,2,egg_2,蛋2,2.5,100,1.2,20,10,50,5".
std::string EggRow(int level) {
    return std::to_string(level) + "," + std::to_string(level) + ",egg_" + std::to_string(level) +
           ",蛋" + std::to_string(level) + "," + std::to_string(level) + ".5,100,1.2,20,10,50,5\n";
}

TEST(TableCellsTest, RowsAreReadByPositionWithTypedValues) {
    auto rows = UpGradeItemCell::GetCells(kEggHeader + EggRow(1) +
                                          " 7 , +2 ,x,\"金,蛋\", 1,234.5 ,1e3,3,-3,0,9,8\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "蛋1");
    EXPECT_DOUBLE_EQ(rows[0].profit, 1.5);
    EXPECT_FLOAT_EQ(rows[0].priceRate, 1.2f);
    // Blanks and signs around integers, a quoted text with a comma, thousands separators.
    EXPECT_EQ(rows[1].id, 7);
    EXPECT_EQ(rows[1].level, 2);
    EXPECT_EQ(rows[1].name, "金,蛋");
    // The quoted "1,234.5" would be one cell; unquoted it is two, which shifts the row.
    EXPECT_DOUBLE_EQ(rows[1].profit, 1.0);
    // The split moves everything after it one cell to the right, so the row has twelve cells for
    // eleven columns. The extra one at the end does not make the row invalid.
    EXPECT_DOUBLE_EQ(rows[1].priceInit, 234.5);
}

TEST(TableCellsTest, ThousandsSeparatorsInAQuotedRealCell) {
    auto rows = UpGradeItemCell::GetCells(kEggHeader + "1,1,s,n,\"1,234.5\",2e3,1.5,1,1,1,1\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].profit, 1234.5);
    EXPECT_DOUBLE_EQ(rows[0].priceInit, 2000.0);
}

TEST(TableCellsTest, HeaderSkipCountsOnlyNonEmptyLinesAndShortRowsAreSkipped) {
    // The blank lines before and between h1, h2 and h3 do not use up the header count, and both
    // line endings are accepted.
    auto rows = UnlockLevelCell::GetCells("\n\nh1\n\nh2\r\nh3\r\n1,1,1\n2,2,2,1,1\n\n3,3,3,2,2\n");
    ASSERT_EQ(rows.size(), 2u);  // "1,1,1" has four cells with the final one: too short
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[1].levelBuyCash, 2);
    // A table with nothing after its header is empty, not an error.
    EXPECT_TRUE(UnlockLevelCell::GetCells("a\nb\nc\n").empty());
    EXPECT_TRUE(UnlockLevelCell::GetCells("").empty());
}

TEST(TableCellsTest, ABadCellStopsTheTableAndSaysWhere) {
    struct Case {
        std::string rows;
        int line, column;
        const char* field;
    };
    const Case cases[] = {
        // All columns but the last: the final empty cell is where a number is expected.
        {"1,1,1,1,1\n1,1,1,1\n", 5, 4, "levelBuyStar"},
        {"1,1,1,1,1\n2,x,1,1,1\n", 5, 1, "levelHigh"},
        {"1,1,1,1,1\n2,2,1,1,99999999999\n", 5, 4, "levelBuyStar"},
        {"1,1,1,1,1\r\n\r\n2,2,1.5,1,1\n", 6, 2, "levelMain"},
    };
    for (const auto& c : cases) {
        TableError error;
        auto rows = UnlockLevelCell::GetCells("h\nh\nh\n" + c.rows, &error);
        // The good row before the bad cell is still returned, so a caller has to look at the error
        // and not just at the rows.
        EXPECT_EQ(rows.size(), 1u) << c.rows;
        EXPECT_EQ(error.line, c.line) << c.rows;
        EXPECT_EQ(error.column, c.column) << c.rows;
        EXPECT_EQ(error.field, c.field) << c.rows;
    }
    TableError error;
    // The parser is not told which table it reads, so the caller fills in the name. The message
    // counts columns from 1: index 2 is shown as column 3.
    error.table = "config/unlockLevel";
    UnlockLevelCell::GetCells("h\nh\nh\n1,1,abc,1,1\n", &error);
    EXPECT_EQ(error.Message(),
              "config/unlockLevel: line 4, column 3 (levelMain): \"abc\" is not a 32-bit integer");
}

TEST(TableCellsTest, NonFiniteAndMalformedRealsAreFormatErrors) {
    // "1e999" is well formed but too large for a double, and an empty cell is refused rather than
    // read as zero.
    for (const char* bad : {"inf", "nan", "1e999", "1.2.3", "--1", "", "0x10", "1 2"}) {
        EXPECT_FALSE(core::tablecell::ParseDouble(bad)) << bad;
    }
    EXPECT_EQ(core::tablecell::ParseInt32("-2147483648"), INT32_MIN);
    // One more than the largest 32-bit value is refused instead of wrapping round.
    EXPECT_FALSE(core::tablecell::ParseInt32("2147483648"));
    EXPECT_EQ(core::tablecell::ParseInt64(" -9223372036854775808 "), INT64_MIN);
    EXPECT_EQ(core::tablecell::ParseDouble("-.5"), -0.5);
}

TEST(TableCellsTest, TaskRowsSkipTheSecondColumnAndWidenTheReward) {
    auto rows = TaskCell::GetCells("h\nh\nh\n2,999,合成,1,20000,20\n2,1,again,2,5,1\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, TaskType::MergeItem);
    EXPECT_EQ(rows[0].name, "合成");
    EXPECT_EQ(rows[0].rewardType, CoinType::Money);
    EXPECT_DOUBLE_EQ(rows[0].rewardValue, 20000.0);
    EXPECT_EQ(rows[0].needTime, 20);
    TableError error;
    // The "x" in the second column raises no error because that cell is never parsed. The first
    // complaint is about 1.5 at index 4: the reward is stored as a double but read as a whole
    // number.
    TaskCell::GetCells("h\nh\nh\n2,x,n,1,1.5,1\n", &error);  // the reward must be whole
    EXPECT_EQ(error.column, 4);
}

class ConfigManagerTest : public ::testing::Test {
  protected:
    engine::App app;
    // Table name to table text. A test may change an entry before it loads, because the source
    // below looks in this map at each request; a missing entry stands for a missing table.
    std::map<std::string, std::string> texts;

    void SetUp() override {
        texts[ConfigManager::UpgradeItemName] = kEggHeader + EggRow(1) + EggRow(2) + EggRow(3);
        texts[ConfigManager::UnlockLevelName] = "h\nh\nh\n1,1,1,1,1\n2,2,1,1,1\n";
        texts[ConfigManager::PlayerGradeName] = "h\nh\nh\n1,新手,0,60,1.0\n";
        // Type 3 appears twice on purpose, to show which of two rows a lookup returns.
        texts[ConfigManager::TaskItemName] =
            "h\nh\nh\n1,0,登录,2,20,1\n3,0,first,2,30,10\n3,0,second,1,5,1\n";
        ConfigManager::SetTextSource([this](std::string_view name) -> std::optional<std::string> {
            auto it = texts.find(std::string(name));
            if (it == texts.end()) return std::nullopt;
            return it->second;
        });
    }
};

TEST_F(ConfigManagerTest, LookupsAtTheTableEdges) {
    ASSERT_TRUE(ConfigManager::LoadConfigNow());
    EXPECT_EQ(ConfigManager::upGradeItemCellCount(), 3);
    // Eggs are looked up by an index from 0, so with three rows -1 and 3 are outside and index 2
    // is level 3. The unlock and grade lookups below count from 1, so there 0 is outside.
    EXPECT_FALSE(ConfigManager::GetUpGradeItemCall(-1));
    EXPECT_FALSE(ConfigManager::GetUpGradeItemCall(3));
    EXPECT_EQ(ConfigManager::GetUpGradeItemCall(2)->level, 3);
    EXPECT_FALSE(ConfigManager::GetUnlockLevelCell(0));
    EXPECT_EQ(ConfigManager::GetUnlockLevelCell(1)->id, 1);
    EXPECT_FALSE(ConfigManager::GetUnlockLevelCell(3));
    EXPECT_FALSE(ConfigManager::GetPlayerGradeCell(0));
    EXPECT_EQ(ConfigManager::GetPlayerGradeCell(1)->gradeName, "新手");
    // Both "first" and "second" have type 3; the earlier row wins.
    EXPECT_EQ(ConfigManager::GetTaskCell(TaskType::OpenBalloon)->name, "first");
    EXPECT_FALSE(ConfigManager::GetTaskCell(TaskType::SmashEgg));
}

TEST_F(ConfigManagerTest, RoutineLoadsOneTablePerFrame) {
    engine::RoutineHandle h = app.routines().Start(nullptr, ConfigManager::LoadConfig());
    // Starting the routine reads nothing yet; the tables arrive in the steps that follow.
    EXPECT_EQ(ConfigManager::upGradeItemCellCount(), 0);
    int frames = 0;
    while (h.IsRunning() && frames < 20) {
        app.Step();
        ++frames;
    }
    // Four tables at one per frame, with none read at the start, cannot be done in fewer than five
    // steps.
    EXPECT_GE(frames, 5);
    EXPECT_TRUE(ConfigManager::isLoaded());
    EXPECT_EQ(ConfigManager::taskCells().size(), 3u);
}

TEST_F(ConfigManagerTest, AFormatErrorStopsTheLoadAndIsKept) {
    texts[ConfigManager::UnlockLevelName] = "h\nh\nh\n1,1,1,1,1\n2,2,1,x,1\n";
    EXPECT_FALSE(ConfigManager::LoadConfigNow());
    EXPECT_FALSE(ConfigManager::isLoaded());
    ASSERT_TRUE(ConfigManager::loadError());
    EXPECT_EQ(ConfigManager::loadError()->table, "config/unlockLevel");
    EXPECT_EQ(ConfigManager::loadError()->line, 5);
    EXPECT_EQ(ConfigManager::upGradeItemCellCount(), 3);  // read before the bad table
    // The first row of this table was good, but a table with an error is not kept even in part.
    EXPECT_EQ(ConfigManager::unLockLevelCellCount(), 0);
    EXPECT_EQ(ConfigManager::playerGradeCellCount(), 0);  // never reached

    // With the unlock table repaired, the load gets as far as the last table. A missing table
    // fails the load in the same way as a malformed one.
    texts.erase(ConfigManager::TaskItemName);
    texts[ConfigManager::UnlockLevelName] = "h\nh\nh\n1,1,1,1,1\n";
    EXPECT_FALSE(ConfigManager::LoadConfigNow());
    EXPECT_EQ(ConfigManager::loadError()->table, "config/taskItem");
}

TEST(ShippedTablesTest, LoadAndKeepTheCurvesPromises) {
    engine::App app;
    ConfigManager::SetTableDirectory(EGGIDLE_SOURCE_DIR "/assets/config");
    ASSERT_TRUE(ConfigManager::LoadConfigNow()) << ConfigManager::loadError()->Message();
    ASSERT_EQ(ConfigManager::upGradeItemCellCount(), 51);
    ASSERT_EQ(ConfigManager::unLockLevelCellCount(), 50);
    for (int t = 1; t <= 6; ++t) EXPECT_TRUE(ConfigManager::GetTaskCell(static_cast<TaskType>(t)));
    const auto& eggs = ConfigManager::upGradeItemCells();
    EXPECT_LE(eggs[0].priceInit, 200.0);  // the first egg is affordable at the start
    for (size_t i = 0; i < eggs.size(); ++i) {
        EXPECT_FALSE(eggs[i].name.empty());
        EXPECT_GT(eggs[i].priceRate, 1.0f) << "level " << i + 1;
        EXPECT_LT(eggs[i].priceRecycle, eggs[i].priceInit) << "level " << i + 1;
        if (i > 0) {
            // An egg has to earn more than two of the level below together: if one level earns
            // 1.5, the next needs more than 3.
            EXPECT_GT(eggs[i].profit, 2 * eggs[i - 1].profit) << "level " << i + 1;
        }
    }
    for (int m = 1; m <= 50; ++m) {
        auto row = ConfigManager::GetUnlockLevelCell(m);
        EXPECT_GE(row->levelBuyCash, 1);
        EXPECT_LE(row->levelBuyCash, m);
        // Up to level 3 the quick-buy level may equal m, since there is little room below it: m =
        // 1 allows only 1. From 4 on it has to be lower, so m = 4 allows 1 to 3.
        if (m > 3) {
            EXPECT_LT(row->levelBuyCash, m) << "quick-buy must trail at " << m;
        }
    }
}

}  // namespace

namespace {

TEST(ShippedTablesTest, TheLoadingRoutineReadsThemAsEngineResources) {
    engine::App app;
    // The root is the folder above "config", because the table names already start with "config/".
    // The directory given to SetTableDirectory in the earlier test is the config folder itself.
    engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    engine::RoutineHandle h = app.routines().Start(nullptr, ConfigManager::LoadConfig());
    for (int i = 0; i < 30 && h.IsRunning(); ++i) app.Step();
    ASSERT_TRUE(ConfigManager::isLoaded());
    EXPECT_EQ(ConfigManager::upGradeItemCellCount(), 51);
    EXPECT_EQ(ConfigManager::GetTaskCell(TaskType::SmashEgg)->needTime, 3);
}

}  // namespace
