#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HeadlessRun, TenMinutesOfGameTimeExitsCleanly) {
    const char* bin = std::getenv("EGGIDLE_BIN");
    if (!bin) GTEST_SKIP() << "EGGIDLE_BIN not set";
    std::string cmd = std::string(bin) + " --headless --run-seconds 600 >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::string bad = std::string(bin) + " --frames -3 >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
