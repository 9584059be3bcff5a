/*
 * Checks the number formatter with its table of unit suffixes, and the phone and mail checks that
 * live beside it. The formatter divides a large value by 1000 step by step, and the number of
 * divisions is the row of the suffix to append. The table must therefore reach as far as the
 * largest finite double, while infinities and NaN get fixed words instead of a suffix.
 */
#include "core/NumFormatUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using core::NumFormatUtil;
using core::unitsConfig;

namespace {

TEST(NumFormatUtilTest, BigNumToStringExamples) {
    struct Case {
        double value;
        const char* text;
    };
    // Division goes on only while the value is above 1000, so exactly 1000 stays "1000.00" and a
    // million stops after one division as "1000.00K". 1.5e18 is divided six times, and row 6 is
    // "ab".
    const Case cases[] = {
        {200, "200"},       {12.5, "12.50"},    {999.999, "1000.00"},  {0, "0"},
        {0.004, "0.00"},    {-3, "-3"},         {-12.346, "-12.35"},   {1000, "1000.00"},
        {1500, "1.50K"},    {1234, "1.23K"},    {1000000, "1000.00K"}, {1234567, "1.23M"},
        {1.5e9, "1.50B"},   {1.5e12, "1.50T"},  {1.5e15, "1.50aa"},    {1.5e18, "1.50ab"},
        {1.5e42, "1.50aj"}, {1.5e90, "1.50az"}, {1.5e93, "1.50ba"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumFormatUtil::BigNumToString(c.value), c.text) << c.value;
}

TEST(NumFormatUtilTest, LargestFiniteValueStaysInsideTheTableAndNonFiniteValuesEnd) {
    // 1.8e308 divides down 102 times: row 102 is letter 3 then letter 19 (d, t).
    EXPECT_EQ(NumFormatUtil::BigNumToString(std::numeric_limits<double>::max()), "179.77dt");
    EXPECT_EQ(NumFormatUtil::BigNumToString(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(NumFormatUtil::BigNumToString(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(NumFormatUtil::BigNumToString(std::nan("")), "NaN");
}

TEST(NumFormatUtilTest, UnitsTableFollowsItsRule) {
    // From row 5 on, the row is 5 + 26 * first letter + second letter, counting a as 0: row 31 is
    // 5 + 26 + 0, "ba".
    const auto& units = unitsConfig::getInstace();
    EXPECT_EQ(units.getCell(0)->unit, "");
    EXPECT_EQ(units.getCell(4)->unit, "T");
    EXPECT_EQ(units.getCell(5)->unit, "aa");
    EXPECT_EQ(units.getCell(30)->unit, "az");
    EXPECT_EQ(units.getCell(31)->unit, "ba");
    EXPECT_EQ(units.getCell("524")->unit, "tz");
    EXPECT_EQ(units.getCell(525), nullptr);
    EXPECT_EQ(units.getCell(-1), nullptr);
    EXPECT_EQ(units.getCell("x"), nullptr);
    // A text key must be written as the row number itself, so a leading zero finds nothing.
    EXPECT_EQ(units.getCell("07"), nullptr);
}

TEST(NumFormatUtilTest, IsMobilePhone) {
    for (const char* ok :
         {"13812345678", "14000000000", "15999999999", "17000000001", "18800000000"})
        EXPECT_TRUE(NumFormatUtil::IsMobilePhone(ok)) << ok;
    // The second digit must be one of 3, 4, 5, 7 or 8 here, and surrounding blanks are not
    // trimmed, unlike in the mail check.
    for (const char* bad :
         {"", "12812345678", "16812345678", "19812345678", "1381234567", "138123456789",
          "1381234567a", " 13812345678", "13812345678\n", "23812345678"})
        EXPECT_FALSE(NumFormatUtil::IsMobilePhone(bad)) << bad;
    EXPECT_FALSE(NumFormatUtil::IsMobilePhone(std::nullopt));
}

TEST(NumFormatUtilTest, IsEmail) {
    for (const char* ok :
         {"a@b.cn", "john.doe@mail.example.com", "  x_y-z@q-1.org  ", "7@163.com", "ab@c_d.museum"})
        EXPECT_TRUE(NumFormatUtil::IsEmail(ok)) << ok;
    for (const char* bad :
         {"", "   ", "plain", "@b.cn", "a@.cn", "a@b", "a@b.c", "a@b.abcdefghij", ".a@b.cn",
          "a.@b.cn", "a@-b.cn", "a@b-.cn", "a@b..cn", "a@b.c1", "a b@c.cn", "a@b@c.cn", "a@b.cn."})
        EXPECT_FALSE(NumFormatUtil::IsEmail(bad)) << bad;
}

}  // namespace
