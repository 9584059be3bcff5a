/*
 * Exercises the localization table from raw text to lookup: how a line splits into cells, how the
 * header and a hint settle the current language, and how GetText falls back from the requested
 * column to the default language and then to the caller's text. Tests that load a table create an
 * engine::App first and then call Init; a new application starts without a table. Malformed
 * tables, the shipped table and the choice of a language from flag, setting and locale are covered
 * as well.
 */
#include "_Base/localization/Localization.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "support/TestKit.h"

using BaseFramework::Localization;
using BaseFramework::LocalizationError;

// Empty cells vanish instead of holding their place, even when quoted, so later cells move left.
// Spaces before a cell are dropped, but a plain cell keeps those after it ("a "). Doubled quotes
// inside a quoted cell stay doubled.
TEST(LocalizationCells, SplitsLikeTheTablePattern) {
    struct Case {
        const char* line;
        std::vector<std::string> cells;
    } cases[] = {
        {"key,cn,en", {"key", "cn", "en"}},
        {"a,,b", {"a", "b"}},
        {"a,b,", {"a", "b"}},
        {"  a ,  b", {"a ", "b"}},
        {R"(k,"你好，世界",hello)", {"k", "你好，世界", "hello"}},
        {R"(k,"say ""hi""",x)", {"k", R"(say ""hi"")", "x"}},
        {R"(k,"quoted"  ,x)", {"k", "quoted", "x"}},
        // A quote that does not close the cell makes it a plain cell up to the next comma.
        {R"(k,"ab"c,x)", {"k", R"("ab"c)", "x"}},
        {R"(k,"",x)", {"k", "x"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Localization::SplitCells(c.line), c.cells) << c.line;
}

TEST(Localization, ReadsColumnsByLanguage) {
    engine::App app;
    // The text mixes \n and \r\n endings and has a blank line, which must not count as a key. The
    // hint "zh-cn" is no column name, but it contains "cn".
    Localization::Init("key,cn,en\nhello,\"你好\",Hello\r\n\r\nbye,再见,Bye\n", "zh-cn");
    EXPECT_EQ(Localization::currentLanguage(), "cn");
    // Indexes leave out the key column, so the first language is 0.
    EXPECT_EQ(Localization::LanguageIndex("cn"), 0);
    EXPECT_EQ(Localization::LanguageIndex("en"), 1);
    EXPECT_EQ(Localization::keyCount(), 2u);
    EXPECT_EQ(Localization::GetText("hello"), "你好");
    EXPECT_EQ(Localization::GetText("hello", "en"), "Hello");
    EXPECT_EQ(Localization::GetText("bye", "cn"), "再见");
    // A language the table lacks reads the default language's column.
    EXPECT_EQ(Localization::GetText("hello", "fr"), "Hello");
    // An empty language argument means the current one; the third argument is returned when the
    // key is unknown.
    EXPECT_EQ(Localization::GetText("missing", "", "dflt"), "dflt");
    EXPECT_EQ(Localization::GetText("", "en", "dflt"), "dflt");
}

TEST(Localization, PicksTheCurrentLanguageFromTheHint) {
    // One application serves all cases, so each Init must also replace the language chosen by the
    // one before.
    engine::App app;
    struct Case {
        const char* hint;
        // A hint selects a column whose name occurs in it; "encn" contains both and gives "cn",
        // the earlier column. A hint that contains neither gives "en".
        const char* language;
    } cases[] = {{"cn", "cn"}, {"en_US", "en"}, {"fr", "en"}, {"", "en"}, {"encn", "cn"}};
    for (const auto& c : cases) {
        Localization::Init("key,cn,en\n", c.hint);
        EXPECT_EQ(Localization::currentLanguage(), c.language) << c.hint;
    }
}

TEST(Localization, EntriesAreTrimmedAndBreakLines) {
    engine::App app;
    // In the table "\\n" is a backslash and an n, not the end of a row; the lookup returns it as a
    // real line break.
    Localization::Init(
        "key,en,cn\n"
        "lines,Line1\\nLine2\n"
        "shift,,only\n"
        "padded,  \"x\"  \n"
        "short,a\n",
        "en");
    EXPECT_EQ(Localization::GetText("lines"), "Line1\nLine2");
    // The empty cell is dropped: "only" lands in column 0.
    EXPECT_EQ(Localization::GetText("shift", "en"), "only");
    // The row "shift" has one cell left after its key, so index 1 (cn) lies past its end and the
    // caller's text is returned.
    EXPECT_EQ(Localization::GetText("shift", "cn", "none"), "none");
    EXPECT_EQ(Localization::GetText("padded"), "x");
    // A row shorter than the header is accepted, and its absent cells read as missing.
    EXPECT_EQ(Localization::GetText("short", "cn", "fallback"), "fallback");
}

TEST(Localization, WithoutATableEveryLookupIsTheDefault) {
    {
        // The inner scope ends this application, so that the last lookup below runs with none.
        engine::App app;
        EXPECT_EQ(Localization::GetText("hello", "", "你好"), "你好");
        EXPECT_EQ(Localization::GetText("hello", "cn"), "");
    }
    // No application at all: still the default, no crash.
    EXPECT_EQ(Localization::GetText("hello", "cn", "d"), "d");
}

TEST(Localization, ATableWithoutTheDefaultLanguageFallsBackToTheCallersText) {
    engine::App app;
    Localization::Init("key,cn\nhello,你好\n", "cn");
    // Neither "fr" nor the default "en" has a column here, and the lookup does not turn to the
    // current language "cn" instead.
    EXPECT_EQ(Localization::GetText("hello", "fr", "d"), "d");
    EXPECT_EQ(Localization::GetText("hello"), "你好");
}

TEST(Localization, FaultsAreLoggedAndPassedOnKeepingEarlierLines) {
    engine::App app;
    testkit::LogCapture log;
    // Rows are stored in order until the fault: a and b are in, the second a throws, and c is not
    // reached.
    EXPECT_THROW(Localization::Init("key,cn,en\na,1,2\nb,3,4\na,5,6\nc,7,8\n", "cn"),
                 LocalizationError);
    EXPECT_EQ(Localization::GetText("b"), "3");
    // The first value stays; the duplicate row's 5 does not overwrite it.
    EXPECT_EQ(Localization::GetText("a"), "1");
    EXPECT_EQ(Localization::GetText("c", "", "gone"), "gone");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.Joined();
    EXPECT_EQ(lines[0].level, 'E');
    EXPECT_EQ(lines[0].tag + lines[0].message,
              "[Vexor-Localization] config parse error! duplicate key:a");

    // Emptied so that the count of one line below covers the second fault alone.
    log.Clear();
    // A header with nothing but the key column names no language and is refused, whatever the
    // hint.
    EXPECT_THROW(Localization::Init("key\nx,1\n", "cn"), LocalizationError);
    lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.Joined();
    EXPECT_EQ(lines[0].level, 'E');
    EXPECT_EQ(lines[0].tag + lines[0].message,
              "[Vexor-Localization] config parse error! localization language not define!");

    // Column names that differ only in case clash, so this header is refused even though it has no
    // rows.
    EXPECT_THROW(Localization::Init("key,cn,CN\n", "cn"), LocalizationError);
}

TEST(Localization, EmptyTextLeavesNoTable) {
    engine::App app;
    // Text made of line breaks alone is no fault, unlike a header without languages: nothing is
    // thrown and the table stays empty.
    Localization::Init("\r\n\n", "en");
    EXPECT_EQ(Localization::currentLanguage(), "en");
    EXPECT_EQ(Localization::keyCount(), 0u);
    EXPECT_EQ(Localization::GetText("a", "", "d"), "d");
}

TEST(Localization, TheShippedTableReads) {
    engine::App app;
    // Reads the real asset from the source tree, so an edit to the table that breaks its format or
    // these keys fails here.
    std::ifstream in(EGGIDLE_SOURCE_DIR "/assets/localization/text.csv");
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Localization::Init(text, "cn");
    // A lower bound, so that adding keys to the table does not break the test.
    EXPECT_GE(Localization::keyCount(), 5u);
    EXPECT_EQ(Localization::GetText("common_ok"), "确定");
    // A comma inside a quoted text stays in the text.
    EXPECT_EQ(Localization::GetText("network_error", "en"),
              "Network error, please check your connection and try again");
    EXPECT_EQ(Localization::GetText("notification_offline", "en"),
              "Your coins are piling up!\nCome back and collect them");
}

// --language, then the `language` setting, then the locale; only an English locale gives
// English, and C, POSIX or none keep the Chinese the game is written in.
TEST(LocalizationLanguage, FlagThenSettingThenTheFirstLocaleVariableSet) {
    // A null variable stands for one that is not set, as opposed to one set to an empty text.
    struct Case {
        const char *flag, *setting, *lcAll, *lcMessages, *lang, *expected;
    } cases[] = {
        {"", "", nullptr, nullptr, nullptr, "cn"},
        {"", "", nullptr, nullptr, "C", "cn"},
        {"", "", nullptr, nullptr, "POSIX", "cn"},
        {"", "", nullptr, nullptr, "C.UTF-8", "cn"},
        {"", "", nullptr, nullptr, "en_US.UTF-8", "en"},
        {"", "", nullptr, nullptr, "en", "en"},
        {"", "", nullptr, nullptr, "zh_CN.UTF-8", "cn"},
        {"", "", nullptr, nullptr, "de_DE.UTF-8", "cn"},
        {"", "", nullptr, nullptr, "eng", "cn"},  // not an English locale name
        {"", "", nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", "en"},
        {"", "", "C", "en_GB.UTF-8", "en_US.UTF-8", "cn"},  // LC_ALL wins
        {"", "", "", "", "en_US.UTF-8", "en"},              // empty variables do not count
        {"", "en", nullptr, nullptr, "C", "en"},
        {"", "zh", nullptr, nullptr, "en_US.UTF-8", "cn"},
        {"", "klingon", nullptr, nullptr, "en_US.UTF-8", "en"},  // logged, the locale decides
        {"en", "zh", "C", nullptr, nullptr, "en"},
        {"zh", "en", "en_US.UTF-8", nullptr, nullptr, "cn"},
        {"CN", "", "en_US.UTF-8", nullptr, nullptr, "cn"},
    };
    engine::App app;
    for (const auto& c : cases) {
        // All three variables are set for each case, so the locale of the machine running the test
        // does not decide the result.
        testkit::ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages),
            lang("LANG", c.lang);
        // A null `const char*` must not be streamed, so the message prints "-" for it.
        EXPECT_EQ(Localization::PickLanguage(c.flag, c.setting), c.expected)
            << c.flag << "|" << c.setting << "|" << (c.lcAll ? c.lcAll : "-") << "|"
            << (c.lcMessages ? c.lcMessages : "-") << "|" << (c.lang ? c.lang : "-");
    }
    // An unknown or empty name yields no code rather than a default one.
    EXPECT_FALSE(Localization::LanguageCode("fr"));
    EXPECT_FALSE(Localization::LanguageCode(""));
}
