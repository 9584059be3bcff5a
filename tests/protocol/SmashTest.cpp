#include "protocol/Smash.h"

#include <gtest/gtest.h>

namespace {

using protocol::smash::MaxCoupons;

// The server draws at most this and the game lists it: a level outside the table must still
// give a prize of the table, never read past it.
TEST(SmashPrizeTable, LevelsOutsideTheTableTakeTheNearestEnd) {
    struct Case {
        int64_t level;
        int32_t expected;
    } cases[] = {{-3, 2000},  {0, 2000},   {1, 2000},         {7, 2100},
                 {50, 40500}, {51, 40500}, {1'000'000, 40500}};
    for (const Case& c : cases) EXPECT_EQ(MaxCoupons(c.level), c.expected) << c.level;
}

TEST(SmashPrizeTable, AHigherLevelNeverOffersLess) {
    for (int lv = 2; lv <= protocol::smash::kLastLevel; ++lv)
        EXPECT_GE(MaxCoupons(lv), MaxCoupons(lv - 1)) << lv;
}

}  // namespace
