/*
 * Runs the `tables` command on a folder of CSV tables and checks its two outcomes: exit code 0
 * with the tables as one JSON object, or exit code 2 with a message that says what is wrong. The
 * failure tests start from a temporary folder of good tables and spoil one of them, so the message
 * can only come from that table. The success test reads the shipped folder directly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <nlohmann/json.hpp>
#include "support/RunGame.h"
#include "support/TestKit.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testkit::RunGame;

class TablesCommandTest : public ::testing::Test {
  protected:
    testkit::TempDir tmp{"eggidle-tables"};
    // Initialised from tmp, so it has to be declared after it.
    const fs::path dir = tmp.path();
    void SetUp() override { Fresh(); }
    /// The folder holds the four shipped tables and nothing else.
    void Fresh() {
        // remove_all also clears a directory that a case has put in a table's place. The folder
        // has to be empty here, since copy_file throws when its target exists.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        for (const char* table : {"upgradeItem", "unlockLevel", "playerGrade", "taskItem"}) {
            fs::copy_file(
                fs::path(EGGIDLE_SOURCE_DIR "/assets/config") / (std::string(table) + ".csv"),
                dir / (std::string(table) + ".csv"));
        }
    }
};

TEST_F(TablesCommandTest, PrintsTheShippedTablesAsOneJsonObject) {
    testkit::GameRun r = RunGame("tables " EGGIDLE_SOURCE_DIR "/assets/config");
    ASSERT_EQ(r.exitCode, 0);
    auto json = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json.begin().key(), "upGradeItemCells");
    EXPECT_EQ(json["upGradeItemCells"].size(), 51u);
    EXPECT_EQ(json["unlockLevelCells"].size(), 50u);
    EXPECT_EQ(json["taskCells"].size(), 6u);
    const auto& first = json["upGradeItemCells"][0];
    EXPECT_TRUE(first["name"].is_string());
    // A number printed without a point or exponent parses as an integer, so a whole profit has to
    // be printed like 5.0 to pass.
    EXPECT_TRUE(first["profit"].is_number_float());
    EXPECT_TRUE(first["priceDiamond"].is_number_integer());
    EXPECT_EQ(first["priceRate"].get<double>(), 1.2);
    EXPECT_FALSE(json["taskCells"][0].contains("id"));  // the unused column is not a field
}

TEST_F(TablesCommandTest, ABrokenRowExitsTwoNamingFileLineAndColumn) {
    std::ofstream(dir / "playerGrade.csv", std::ios::app) << "11,大神,lots,60,1.5\n";
    testkit::GameRun r = RunGame("tables " + dir.string(), true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("config/playerGrade: line 14, column 3 (needExp): \"lots\""),
              std::string::npos)
        << r.out;
}

TEST_F(TablesCommandTest, AMissingTableExitsTwo) {
    fs::remove(dir / "taskItem.csv");
    testkit::GameRun r = RunGame("tables " + dir.string(), true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("config/taskItem"), std::string::npos) << r.out;
}

TEST_F(TablesCommandTest, TablesTheGameCannotPlayWithAreFormatErrors) {
    const std::string header = "h\nh\nh\n";
    // The text is written to the file as it stands, except for three words: "dir" makes a
    // directory, "fifo" a named pipe and "big" an oversized file.
    struct Case {
        const char* file;
        std::string text;  // empty: the file becomes a directory, or a FIFO for "fifo"
        const char* said;
    };
    const Case cases[] = {
        {"upgradeItem.csv", "", "at least 2 rows"},
        {"upgradeItem.csv", header, "at least 2 rows"},
        {"playerGrade.csv", header, "has no rows"},
        {"unlockLevel.csv", header + "1,1,1,1,1\n", "reaches level 50"},
        {"taskItem.csv", header + "1,0,登录,2,20,1\n", "no row for task kind 2"},
        {"taskItem.csv", "dir", "not a regular file"},
        {"taskItem.csv", "fifo", "not a regular file"},
        {"taskItem.csv", "big", "larger than"},
        {"playerGrade.csv", header + "1,\x01\xff\x1b[2J,oops\x80,60,1.0\n", "\\x80"},
    };
    for (const auto& c : cases) {
        Fresh();
        fs::path file = dir / c.file;
        // The good copy has to go first, since neither a directory nor a pipe can be made over an
        // existing file.
        fs::remove(file);
        if (c.text == "dir") {
            fs::create_directory(file);
        } else if (c.text == "fifo") {
            // Opening a pipe for reading normally blocks until a writer comes, so a command that
            // opened it without checking the file's kind would hang here.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // nobody ever writes to it
        } else if (c.text == "big") {
            // 5 << 20 is 5,242,880, so the single row alone takes 5 MiB.
            std::ofstream(file) << header << std::string(5 << 20, '#') << "\n";
        } else {
            std::ofstream(file) << c.text;
        }
        testkit::GameRun r = RunGame("tables " + dir.string(), true);
        EXPECT_EQ(r.exitCode, 2) << c.file << ": " << c.said;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        // 0x1b is the escape byte that begins terminal control sequences; the last case carries
        // one in its second column.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos)
            << "raw bytes from the file reached the terminal";
    }
}

}  // namespace
