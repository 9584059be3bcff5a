/*
 * Covers the file, command, mail and JSON helpers, partly against the real system: files are
 * written to temporary folders, bash is run, and a small script stands in for the program that
 * opens mail links. The mail tests create an engine app first and then choose the opener, either
 * as a callback or through a setting, before they send. The JSON test reads one document with
 * getters of different types and checks which values convert and which fall back to the default.
 * Failures are expected as return values and log entries, not as exceptions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "_Base/extensions/FileUtil.h"
#include "_Base/extensions/JsonExtension.h"
#include "engine/core/App.h"
#include "engine/services/settings/Settings.h"
#include "support/TestKit.h"

using namespace BaseFramework;

namespace {

TEST(FileUtil, NamesAndSuffixes) {
    // The slash at the very start is kept, whereas "x/y.png" loses everything up to its slash.
    EXPECT_EQ(FileUtil::GetShortName("/a"), "/a");
    EXPECT_EQ(FileUtil::GetShortName("x/y.png"), "y.png");
    EXPECT_EQ(FileUtil::GetShortName("plain"), "plain");
    // Without a dot the whole name counts as the suffix. With several dots only the part after the
    // last one does.
    EXPECT_EQ(FileUtil::GetSuffix("readme"), "readme");
    EXPECT_EQ(FileUtil::GetSuffix("a/b.tar.gz"), "gz");
    EXPECT_EQ(FileUtil::GetSuffix(""), "");
    EXPECT_EQ(FileUtil::GetShortNameNoSuffix("x/y.png"), "y");
    EXPECT_EQ(FileUtil::GetShortNameNoSuffix("x/Makefile"), "Makefile");
}

TEST(FileUtil, GetFilesWithAndWithoutRecursion) {
    namespace fs = std::filesystem;
    testkit::TempDir tmp{"fw-files"};
    const fs::path dir = tmp.path();
    fs::create_directories(dir / "sub");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the folder is listed.
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "sub" / "b.txt") << "b";
    std::map<std::string, std::string> flat, deep;
    // The map goes from full path to short name. Keying by path keeps files of the same name in
    // different folders apart.
    FileUtil::GetFiles(dir.string(), flat, false);
    FileUtil::GetFiles(dir.string(), deep, true);
    EXPECT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[(dir / "a.txt").string()], "a.txt");
    EXPECT_EQ(deep.size(), 2u);
    EXPECT_EQ(deep[(dir / "sub" / "b.txt").string()], "b.txt");
    testkit::LogCapture cap;
    FileUtil::GetFiles((dir / "missing").string(), flat, true);
    EXPECT_TRUE(cap.Has("is not a readable folder"));
}

TEST(CommandUtil, RunsThroughBashWithTheCommandAsOneArgument) {
    // The arithmetic is expanded by bash, which turns $((1+2)) into 3. Each stream is captured
    // separately and the exit status is passed on.
    auto r = CommandUtil::ExecuteCommand("echo \"out $((1+2))\"; echo err >&2; exit 3");
    EXPECT_EQ(r.resultCode, 3);
    EXPECT_EQ(r.output, "out 3\n");
    EXPECT_EQ(r.error, "err\n");
    // Quotes inside the command reach bash untouched.
    EXPECT_EQ(CommandUtil::ExecuteCommand("printf '%s' \"a\\\"b\"").output, "a\"b");
    // Large output on both streams does not block.
    auto big =
        CommandUtil::ExecuteCommand("head -c 200000 /dev/zero; head -c 200000 /dev/zero >&2");
    // The data consists of zero bytes, so the full size also shows that the output does not end at
    // the first one.
    EXPECT_EQ(big.output.size(), 200000u);
    EXPECT_EQ(big.error.size(), 200000u);
}

TEST(EmailUtil, EscapedMailUrlGoesToTheOpener) {
    // The address stays as it is, while subject and body are percent-encoded byte by byte: the
    // space becomes %20 and the Chinese character its three UTF-8 bytes.
    EXPECT_EQ(EmailUtil::BuildUrl("a+b@x.com", "Hi there", "q&a? 红"),
              "mailto:a+b@x.com?subject=Hi%20there&body=q%26a%3F%20%E7%BA%A2");
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    std::string opened;
    EmailUtil::SetOpener([&](const std::string& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(EmailUtil::Send("me@x.com", "s", "b"));
    EXPECT_EQ(opened, "mailto:me@x.com?subject=s&body=b");
}

TEST(EmailUtil, WithoutAReplacementTheConfiguredHandlerGetsTheUrlAsOneArgument) {
    namespace fs = std::filesystem;
    testkit::TempDir tmp{"fw-mail"};
    const fs::path dir = tmp.path();
    fs::path handler = dir / "opener.sh", seen = dir / "seen";
    // The script writes the argument count and the first argument to a temporary name and then
    // renames it. The waiting loop therefore cannot find a half-written file.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " << seen.string()
                           << ".tmp && mv " << seen.string() << ".tmp " << seen.string() << "\n";
    // The script is started as a program, which requires the execute permission.
    fs::permissions(handler, fs::perms::owner_all);
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    engine::Settings::Current().Set("device.urlOpener", handler.string());
    // A shell would split this URL at "&" and run "x"; the handler must get it whole.
    ASSERT_TRUE(EmailUtil::Send("me@x.com", "a b", "c&x"));
    // The handler is a separate process that may finish after Send has returned. The loop waits up
    // to 500 times 10 ms, about 5 s.
    for (int i = 0; i < 500 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading 1 is the script's argument count, which proves that the URL was not split.
    EXPECT_EQ(got, "1|mailto:me@x.com?subject=a%20b&body=c%26x");

    testkit::LogCapture cap;
    engine::Settings::Current().Set("device.urlOpener", (dir / "missing").string());
    EXPECT_FALSE(EmailUtil::Send("me@x.com", "s", "b"));
    EXPECT_TRUE(cap.Has("cannot start the URL opener"));
}

TEST(JsonExtension, GettersFallBackToTheirDefaults) {
    auto doc = engine::json::Value::parse(R"({
        "n": 12, "big": 9000000000, "f": 1.5, "s": "text", "ns": "34", "b": true,
        "arr": ["x", 2, true], "obj": {"k": 1}, "nil": null, "whole": 3.0
    })");
    EXPECT_EQ(JsonExtension::GetInt(doc, "n"), 12);
    // Text that holds a number is converted, and so is 3.0. The 1.5 further down gives the default
    // instead of being truncated.
    EXPECT_EQ(JsonExtension::GetInt(doc, "ns"), 34);
    EXPECT_EQ(JsonExtension::GetInt(doc, "whole"), 3);
    EXPECT_EQ(JsonExtension::GetInt(doc, "big", -1), -1);  // does not fit
    EXPECT_EQ(JsonExtension::GetInt(doc, "f", -1), -1);
    EXPECT_EQ(JsonExtension::GetInt(doc, "missing", 5), 5);
    // An explicit null is treated like a missing key.
    EXPECT_EQ(JsonExtension::GetInt(doc, "nil", 6), 6);
    EXPECT_EQ(JsonExtension::GetLong(doc, "big"), 9000000000);
    EXPECT_FLOAT_EQ(JsonExtension::GetFloat(doc, "f"), 1.5f);
    EXPECT_EQ(JsonExtension::GetString(doc, "s"), "text");
    EXPECT_EQ(JsonExtension::GetString(doc, "n"), "12");
    // A number can be returned as text, but an object cannot, so the default is used.
    EXPECT_EQ(JsonExtension::GetString(doc, "obj", "d"), "d");
    EXPECT_TRUE(JsonExtension::GetBool(doc, "b"));
    EXPECT_TRUE(JsonExtension::GetBool(doc, "s", true));
    // Elements that are not strings are converted rather than dropped, which preserves the length
    // and order of the array.
    EXPECT_EQ(JsonExtension::GetArrayString(doc, "arr"),
              (std::vector<std::string>{"x", "2", "true"}));
    EXPECT_TRUE(JsonExtension::GetArrayString(doc, "s").empty());
    ASSERT_NE(JsonExtension::GetJObject(doc, "obj"), nullptr);
    // A value of the wrong kind gives a null pointer, so callers must test the result before using
    // it.
    EXPECT_EQ(JsonExtension::GetJObject(doc, "arr"), nullptr);
    EXPECT_NE(JsonExtension::GetJArray(doc, "arr"), nullptr);
    // A root that is not an object behaves like one without the key.
    engine::json::Value notObject = 5;
    EXPECT_EQ(JsonExtension::GetInt(notObject, "n", 7), 7);
}

}  // namespace
