/*
 * Checks the command-line parser and its help text without starting the game. Word lists go
 * through one helper, which lays them out as a C argument array and hands back either the parsed
 * options or an empty optional with an error text. One test pairs refused values with accepted
 * ones close to the same limits, and the other measures the layout of the help line by line.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::optional<app::Options> Parse(std::vector<std::string> words, std::string& error) {
    // The program name goes in before any pointer is taken: inserting later would move the strings
    // and leave the pointers in argv dangling.
    words.insert(words.begin(), "eggidle");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return app::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Options, RefusesValuesThatWouldBeNarrowedOrRunForEver) {
    // 2147483648 is one more than a 32-bit int can hold; its neighbour 2147483647 is accepted
    // further down, so the two pin the limit from both sides.
    const std::vector<std::vector<std::string>> refused = {
        {"--frames", "0"},
        {"--frames", "2147483648"},
        {"--frames", "-1"},
        {"--frames", "3x"},
        {"--run-seconds", "nan"},
        {"--run-seconds", "inf"},
        {"--run-seconds", "0"},
        {"--run-seconds", "-5"},
        {"--fixed-dt", "nan"},
        {"--fixed-dt", "1e-300"},
        {"--fixed-dt", "0x1p-3"},
        {"--fixed-dt", "11"},
        {"-h"},
        {"play"},
        {"--headless", "extra"},
        {"--renderer", "fastest"},
        {"--language", "fr"},
        {"--language", ""},
        {"--nope"},
    };
    for (const auto& words : refused) {
        // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(Parse(words, error)) << words[0] << " " << (words.size() > 1 ? words[1] : "");
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    auto ok =
        Parse({"--frames", "2147483647", "--run-seconds", "1.5", "--fixed-dt", "0.0001"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(*ok->frames, 2147483647);
    EXPECT_EQ(*ok->runSeconds, 1.5);
    ASSERT_TRUE(Parse({"records", "--data-dir", "/x"}, error)) << error;
    ASSERT_TRUE(Parse({"tables", "some/dir"}, error)) << error;
    for (const char* language : {"en", "zh", "cn", "EN"}) {
        auto chosen = Parse({"--language", language}, error);
        ASSERT_TRUE(chosen) << error;
        EXPECT_EQ(chosen->language, language);
    }
}

TEST(Options, HelpStartsEveryDescriptionInOneColumn) {
    const std::string help = app::HelpText();
    size_t column = std::string::npos;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        std::string line = help.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line == "flags:") continue;
        // The description starts after the first run of two or more blanks past the left side.
        size_t gap = line.find("  ", line.find_first_not_of(' '));
        ASSERT_NE(gap, std::string::npos) << line;
        // For "  -x  text" the search starts at 2, the gap is found at 4 and the description at 6.
        size_t at = line.find_first_not_of(' ', gap);
        // The first described line sets the column that the later ones must match.
        if (column == std::string::npos) column = at;
        EXPECT_EQ(at, column) << line;
    }
    EXPECT_NE(help.find("--renderer auto|software|accelerated"), std::string::npos);
}

}  // namespace
