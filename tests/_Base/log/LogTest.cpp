/*
 * Checks the path of a log line: the level filter, the tag built from whatever the caller passes
 * as source, the formatting of the message, and the output to the system log, the engine console
 * or a file. LogCapture collects the lines so that a test can inspect level, tag and message. The
 * level is set through static calls and shared by all callers, so the tests that inspect captured
 * lines set it themselves before writing.
 */
#include "_Base/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/App.h"
#include "support/TestKit.h"

using BaseFramework::Log;
using BaseFramework::LogTag;
using testkit::LogCapture;

namespace {

// The virtual destructor makes the type polymorphic. Without it, typeid on a DialogManager
// reference would name the base class and not ShopDialog.
struct DialogManager {
    virtual ~DialogManager() = default;
};
struct ShopDialog : DialogManager {};
// Gives TagForms a type name with a template argument in it.
template <class T>
struct MonoPool {};
struct MergeEffect {};
enum class Coin { Money = 1 };
// An unsigned one-byte enumeration whose only value is zero, to show that the name lookup also
// works at the bottom of such a range.
enum class Small : uint8_t { Low = 0 };

TEST(Log, LevelFiltersLowerPriorities) {
    LogCapture cap;
    // The threshold is inclusive: Warn lets W and E through and drops V, D and I.
    Log::SetLogLevel(Log::LogLevel::Warn);
    Log::V("T", "v");
    Log::D("T", "d");
    Log::I("T", "i");
    Log::W("T", "w");
    Log::E("T", "e");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 'W');
    EXPECT_EQ(lines[0].message, "w");
    EXPECT_EQ(lines[1].level, 'E');

    // Assert ranks above Error, so even E is dropped and the count stays at two.
    Log::SetLogLevel(Log::LogLevel::Assert);
    Log::E("T", "silenced");
    EXPECT_EQ(cap.lines().size(), 2u);
}

TEST(Log, ErrorWithTextSourceHasBracketedTagAndTrailingSpace) {
    LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    Log::E("EventManager", "x");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'E');
    // The trailing space is added when the line is written; GetLogTag itself returns the tag
    // without it, as TagForms shows.
    EXPECT_EQ(lines[0].tag, "[Vexor-EventManager] ");
    EXPECT_EQ(lines[0].message, "x");
}

TEST(Log, TagForms) {
    ShopDialog shop;
    const DialogManager& asBase = shop;
    // A typed null pointer gives "null" rather than its static type's name, since there is no
    // object to ask for a dynamic type.
    DialogManager* none = nullptr;
    std::string owned = "Loom";
    struct Case {
        std::string tag;
        std::string expected;
    } cases[] = {
        {LogTag::GetLogTag("EventManager", Log::TAG_FORMAT), "[Vexor-EventManager]"},
        {LogTag::GetLogTag(owned, Log::TAG_FORMAT), "[Vexor-Loom]"},
        {LogTag::GetLogTag(42, Log::TAG_FORMAT), "[Vexor-42]"},
        {LogTag::GetLogTag(1.5, Log::TAG_FORMAT), "[Vexor-1.5]"},
        // An enumeration is written by its enumerator's name; a value no enumerator has, and one
        // beyond the looked-up range, by its number.
        {LogTag::GetLogTag(Coin::Money, Log::TAG_FORMAT), "[Vexor-Money]"},
        {LogTag::GetLogTag(Log::LogLevel::Warn, Log::TAG_FORMAT), "[Vexor-Warn]"},
        {LogTag::GetLogTag(Small::Low, Log::TAG_FORMAT), "[Vexor-Low]"},
        {LogTag::GetLogTag(static_cast<Coin>(9), Log::TAG_FORMAT), "[Vexor-9]"},
        {LogTag::GetLogTag(static_cast<Coin>(100000), Log::TAG_FORMAT), "[Vexor-100000]"},
        {LogTag::GetLogTag(asBase, Log::TAG_FORMAT), "[Vexor-ShopDialog]"},  // dynamic type
        {LogTag::GetLogTag(&shop, Log::TAG_FORMAT), "[Vexor-ShopDialog]"},
        {LogTag::GetLogTag(none, Log::TAG_FORMAT), "[Vexor-null]"},
        {LogTag::GetLogTag(nullptr, Log::TAG_FORMAT), "[Vexor-null]"},
        {LogTag::GetLogTag(typeid(MonoPool<MergeEffect>), Log::TAG_FORMAT),
         "[Vexor-MonoPool<MergeEffect>]"},
        {LogTag::GetLogTag(std::runtime_error("boom"), Log::TAG_FORMAT), "[Vexor-runtime_error]"},
    };
    // The tags were built when the table was initialised, so this loop only compares strings.
    for (auto& c : cases) EXPECT_EQ(c.tag, c.expected);
}

TEST(Log, MessageFormatting) {
    LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    Log::W("Pool", "{0} pool have unusefulness data!", "CoroutineTask");
    // Plain {1} writes 0.5f as "0.5", while F2 fixes two decimals and turns 1.5 into "1.50".
    Log::I("T", "{0}+{1}={2:F2}", 1, 0.5f, 1.5);
    Log::I("T", "broken {0", 1);    // a format error leaves the message as it is
    Log::I("T", "missing {3}", 1);  // so does a missing argument
    Log::I("T", "{0} no args");     // no arguments: never formatted
    Log::I("T", nullptr);           // a missing message is empty
    Log::I("T", "paid in {0}", Coin::Money);
    auto lines = cap.lines();
    // Seven calls give seven lines: a message that cannot be formatted is still logged.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].message, "CoroutineTask pool have unusefulness data!");
    EXPECT_EQ(lines[1].message, "1+0.5=1.50");
    EXPECT_EQ(lines[2].message, "broken {0");
    EXPECT_EQ(lines[3].message, "missing {3}");
    EXPECT_EQ(lines[4].message, "{0} no args");
    EXPECT_EQ(lines[5].message, "");
    EXPECT_EQ(lines[6].message, "paid in Money");
}

TEST(Log, ConsoleSwitchWritesToEngineConsole) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    // Sends the lines to the engine console instead of the system log.
    Log::SetLogVexorStack(true);
    Log::I("A", "info");
    Log::W("A", "warn");
    Log::E("A", "error");
    // Each line once, on the console alone: a system-log line would carry its tag apart.
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_EQ(l.tag, "") << l.message;
    EXPECT_EQ(lines[0].level, 'I');
    // On the console the tag is part of the message, followed by two spaces.
    EXPECT_EQ(lines[0].message, "[Vexor-A]  info");
    EXPECT_EQ(lines[1].level, 'W');
    EXPECT_EQ(lines[2].level, 'E');
}

TEST(Log, ConfigureWritesLinesToFile) {
    LogCapture cap;
    testkit::TempDir tmp{"fwlog"};
    const std::filesystem::path dir = tmp.path();
    auto file = dir / "game.log";
    // Configure sets the level and opens the file in one call, and returns whether that worked.
    ASSERT_TRUE(Log::Configure(Log::LogLevel::Info, file.string()));
    // Below Info, so it must not appear in the file.
    Log::D("T", "dropped");
    Log::I("T", "kept {0}", 7);
    BaseFramework::Log2Android::SetLogFile("");
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the whole file, so a stray extra line would fail the test as well as a missing one.
    // The line starts with the level letter and a slash.
    EXPECT_EQ(all, "I/[Vexor-T] : kept 7\n");
    // The parent directories do not exist. Configure reports this by returning false and does not
    // create them.
    EXPECT_FALSE(Log::Configure(Log::LogLevel::Info, (dir / "no" / "such" / "x.log").string()));
}

// A level can be given by name in either case shown, by its first letter, or by number, where 7 is
// Assert as in Android's priorities. Unknown text gives nullopt, so a caller can tell it from a
// real level.
TEST(Log, ParseLevel) {
    EXPECT_EQ(Log::ParseLevel("Debug"), Log::LogLevel::Debug);
    EXPECT_EQ(Log::ParseLevel("warn"), Log::LogLevel::Warn);
    EXPECT_EQ(Log::ParseLevel("7"), Log::LogLevel::Assert);
    EXPECT_EQ(Log::ParseLevel("W"), Log::LogLevel::Warn);
    EXPECT_EQ(Log::ParseLevel("loud"), std::nullopt);
}

}  // namespace
