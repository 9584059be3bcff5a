// The upward calls are the one place where a lower level reaches a higher one: the game's start
// must leave none of them empty, or that lower level silently loses what it opens.

#include <gtest/gtest.h>

#include "core/UpwardCalls.h"
#include "session/GameStart.h"
#include "support/MainSceneFixture.h"

using core::UpwardCalls;

namespace {

class UpwardCallsTest : public gametest::MainSceneFixture {};

TEST_F(UpwardCallsTest, TheGameStartSetsEverySlot) {
    const std::vector<std::string> unset = UpwardCalls::Current().Unset();
    EXPECT_TRUE(unset.empty()) << "unset after the start: " << ::testing::PrintToString(unset);
}

}  // namespace
