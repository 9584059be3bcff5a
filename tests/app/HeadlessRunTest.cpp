#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestKit.h"

namespace {

TEST(HeadlessRun, TenMinutesOfGameTimeExitsCleanly) {
    const char* bin = std::getenv("EGGIDLE_BIN");
    if (!bin) GTEST_SKIP() << "EGGIDLE_BIN not set";
    // A save of its own: the player's default data directory is not the test's to write, and a
    // game running there holds its lock.
    testkit::TempDir data;
    std::string cmd = std::string(bin) + " --headless --run-seconds 600 --data-dir '" + data.str() +
                      "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::string bad = std::string(bin) + " --frames -3 >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
