/*
 * Checks how raw text becomes rows of cells, for comma and for tab separated tables. Text is first
 * cut into lines at line ends, lines with nothing in them are dropped, and what remains is split
 * into cells by separator. The two formats differ on purpose: comma rows get a closing empty cell
 * and unwrap quotes, while tab rows keep exactly what stands between the tabs. A caller that goes
 * by cell count must know which splitter made the row.
 */
#include "core/CsvUtil.h"

#include <gtest/gtest.h>

using core::CsvRow;
using core::CsvUtil;
using core::TsvUtil;

namespace {

TEST(CsvUtilTest, LineEndsOfEveryKindSplitRowsAndBlankLinesVanish) {
    for (const char* text :
         {"a,b\nc,d\n", "a,b\r\nc,d\r\n", "a,b\rc,d\r", "\n\na,b\r\n\r\n\nc,d"}) {
        auto rows = CsvUtil::LoadCsv(text);
        ASSERT_TRUE(rows) << text;
        ASSERT_EQ(rows->size(), 2u) << text;
        EXPECT_EQ((*rows)[0], (CsvRow{"a", "b", ""}));
        EXPECT_EQ((*rows)[1], (CsvRow{"c", "d", ""}));
    }
}

TEST(CsvUtilTest, NothingButLineBreaksIsAnAbsentTableButBlanksAreARow) {
    EXPECT_FALSE(CsvUtil::LoadCsv(""));
    EXPECT_FALSE(CsvUtil::LoadCsv("\r\n\n\r"));
    auto rows = CsvUtil::LoadCsv("   \n");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
}

TEST(CsvUtilTest, CellsFollowTheQuotingAndTrailingCellRules) {
    struct Case {
        const char* line;
        CsvRow cells;
    };
    // Each comma closes a cell and the end of the line adds one empty cell. "1,2,3" therefore
    // gives four cells, while "1,2," gives three, because nothing stands between its last comma
    // and the end.
    const Case cases[] = {
        {"1,2,3", {"1", "2", "3", ""}},
        {"1,2,", {"1", "2", ""}},
        {",", {"", ""}},
        {"  x ,y", {"x ", "y", ""}},  // leading blanks skipped, trailing kept
        {"\"a,b\",c", {"a,b", "c", ""}},
        {"\"a,b\"  ,c", {"a,b", "c", ""}},
        {"\"say \"\"hi\"\"\",x", {"say \"\"hi\"\"", "x", ""}},  // doubled quotes stay doubled
        {"\"open,x", {"\"open", "x", ""}},                      // unclosed quote is ordinary
        {"\"a\"b,c", {"\"a\"b", "c", ""}},                      // quote not followed by a comma
        {"\"\",z", {"", "z", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvUtil::SplitLine(c.line), c.cells) << c.line;
    }
}

TEST(CsvUtilTest, LineNumbersCountEveryLineEndOnce) {
    auto lines = CsvUtil::LoadCsvLines("h1\r\n\r\nh2\rh3\n\nrow");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0].lineNumber, 1);
    EXPECT_EQ((*lines)[1].lineNumber, 3);
    EXPECT_EQ((*lines)[2].lineNumber, 4);
    EXPECT_EQ((*lines)[3].lineNumber, 6);
}

TEST(TsvUtilTest, SplitsAtEveryTabKeepingEmptyCellsAndQuotes) {
    auto rows = TsvUtil::LoadTsv("a\t\t\"b c\" \r\n\nx");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], (CsvRow{"a", "", "\"b c\" "}));
    EXPECT_EQ((*rows)[1], (CsvRow{"x"}));
    EXPECT_FALSE(TsvUtil::LoadTsv("\n"));
}

}  // namespace
