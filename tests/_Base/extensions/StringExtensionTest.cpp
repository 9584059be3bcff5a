/*
 * Exercises the string helpers with literal inputs and expected results, grouped by theme:
 * cutting, formatting, ordering, affixes, parsing and pattern checks. The helpers are called
 * without an object and their results are compared directly, so the cases do not depend on one
 * another. Bad input is expected to yield a fallback value or the unchanged text instead of an
 * exception. Where a failure is also logged, the log capture has to be created before the failing
 * call and is queried after it.
 */
#include "_Base/extensions/StringExtension.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestKit.h"

using BaseFramework::DateParts;
using BaseFramework::StringExtension;
using BaseFramework::StringLengthComparer;

namespace {

TEST(StringExtension, CutAndCutLast) {
    EXPECT_EQ(StringExtension::Cut("abc", 5), "abc");
    EXPECT_EQ(StringExtension::Cut("abc", 2), "ab");
    EXPECT_EQ(StringExtension::CutLast("abc", 2), "bc");
    EXPECT_EQ(StringExtension::CutLast("abc", 9), "abc");
    // A negative length counts as zero and gives an empty text, while a length beyond the end
    // gives the whole text.
    EXPECT_EQ(StringExtension::Cut("abc", -1), "");
    EXPECT_EQ(StringExtension::CutLast("abc", -1), "");
    EXPECT_EQ(StringExtension::Cut("", 3), "");
    // Characters, not bytes: a Chinese text is never cut inside a character.
    EXPECT_EQ(StringExtension::Cut("红包金币", 2), "红包");
    EXPECT_EQ(StringExtension::CutLast("红包金币", 1), "币");
    EXPECT_EQ(StringExtension::Reverse("a红b"), "b红a");
}

TEST(StringExtension, FormatLeavesTextAloneWhenItCannot) {
    // Without arguments the template comes back as it is. The same holds for an unclosed brace and
    // for an index that is not a number.
    EXPECT_EQ(StringExtension::Format("{0} eggs"), "{0} eggs");
    EXPECT_EQ(StringExtension::Format("{0 eggs", 3), "{0 eggs");
    EXPECT_EQ(StringExtension::Format("{x} eggs", 3), "{x} eggs");
    EXPECT_EQ(StringExtension::Format("{0} eggs", 3), "3 eggs");
    EXPECT_EQ(StringExtension::Format("", 3), "");
    EXPECT_EQ(StringExtension::AppendFormat("lv", "{0}", 7), "lv7");
}

TEST(StringExtension, LengthComparerOrdersByLengthThenOrdinally) {
    std::vector<std::string> v{"b", "aa", "abc", "ab"};
    std::sort(v.begin(), v.end(), StringLengthComparer());
    // Length decides first, so "b" comes before "aa" although it is ordinally greater. Only the
    // equally long "aa" and "ab" are compared by content.
    EXPECT_EQ(v, (std::vector<std::string>{"b", "aa", "ab", "abc"}));
    std::string a = "a";
    // Null sorts before a real string and equals another null, which keeps the ordering consistent
    // for callers that pass pointers.
    EXPECT_LT(StringLengthComparer::Compare(nullptr, &a), 0);
    EXPECT_GT(StringLengthComparer::Compare(&a, nullptr), 0);
    EXPECT_EQ(StringLengthComparer::Compare(nullptr, nullptr), 0);
}

TEST(StringExtension, CaseAndAffixes) {
    EXPECT_TRUE(StringExtension::EqualsIgnoreCase("Money", "MONEY"));
    EXPECT_TRUE(StringExtension::StartsWithIgnoreCase("ON_Get_COUNT", "on_get"));
    EXPECT_TRUE(StringExtension::EndsWithIgnoreCase("egg.PNG", ".png"));
    EXPECT_FALSE(StringExtension::EndsWithIgnoreCase("png", "egg.png"));
    // The string overload replaces "egg" and "EGG" here but keeps the mixed spellings. The char
    // overload on the next line takes both cases.
    EXPECT_EQ(StringExtension::ReplaceIgnoreCase("Egg eGG egg EGG", "egg", "x"), "Egg eGG x x");
    EXPECT_EQ(StringExtension::ReplaceIgnoreCase("aAbB", 'a', '-'), "--bB");
    EXPECT_EQ(StringExtension::UppercaseFirst("coin"), "Coin");
    EXPECT_EQ(StringExtension::LowercaseFirst("Coin"), "coin");
    // Typed as const char* because a bare nullptr has a type of its own. A null prefix adds
    // nothing.
    const char* none = nullptr;
    EXPECT_EQ(StringExtension::AddPrefix("egg", none), "egg");
    EXPECT_EQ(StringExtension::AddPrefix("egg", 3), "3egg");
    EXPECT_EQ(StringExtension::AddSuffix("egg", "s"), "eggs");
    EXPECT_EQ(StringExtension::Join("a", "b", "-"), "a-b");
    EXPECT_EQ(StringExtension::Join("a", "b"), "ab");
    EXPECT_EQ(StringExtension::RemoveString("a-b_c-", "-", "_"), "abc");
}

TEST(StringExtension, NumbersAndDates) {
    EXPECT_EQ(StringExtension::ToInt(" 42 "), 42);
    EXPECT_EQ(StringExtension::ToInt("+7"), 7);
    EXPECT_EQ(StringExtension::ToInt("4.2", -1), -1);
    // The value exceeds the int range, so the default is returned instead of a wrapped number.
    EXPECT_EQ(StringExtension::ToInt("99999999999", -1), -1);
    EXPECT_FLOAT_EQ(StringExtension::ToFloat("1.5"), 1.5f);
    EXPECT_FLOAT_EQ(StringExtension::ToFloat("x", 2.5f), 2.5f);

    EXPECT_TRUE(StringExtension::IsDateTime("2026-12-22 08:30:00", "yyyy-MM-dd HH:mm:ss"));
    // Well formed, but February has no day 30: the calendar is checked as well as the pattern.
    EXPECT_FALSE(StringExtension::IsDateTime("2026-02-30 08:30:00", "yyyy-MM-dd HH:mm:ss"));
    EXPECT_FALSE(StringExtension::IsDateTime("2026-12-22", "yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(StringExtension::IsDateTime("20261222", "yyyyMMdd"));
    EXPECT_EQ(StringExtension::ToDateTime("2026/1/2 3:04:05"), (DateParts{2026, 1, 2, 3, 4, 5, 0}));
    DateParts fallback{2000, 1, 1};
    EXPECT_EQ(StringExtension::ToDateTime("tomorrow", fallback), fallback);

    EXPECT_EQ(StringExtension::SplitTo<int>("1,2,3", ','), (std::vector<int>{1, 2, 3}));
    testkit::LogCapture cap;
    // A part that does not parse becomes 0 and keeps its place, so the later indexes still match
    // the text.
    EXPECT_EQ(StringExtension::SplitTo<int>("1|x", "|"), (std::vector<int>{1, 0}));
    EXPECT_TRUE(cap.Has("SplitTo: [x] is not a int"));
}

TEST(StringExtension, ChineseAndPatterns) {
    EXPECT_TRUE(StringExtension::HasChinese("提现 10 元"));
    // The yen sign lies outside ASCII too, so testing for non-ASCII bytes would not be enough.
    EXPECT_FALSE(StringExtension::HasChinese("cash ¥10"));
    // The pattern may match anywhere in the text: "123" is enough, and "order-" does not matter.
    EXPECT_TRUE(StringExtension::Match("order-123", "[0-9]+"));
    testkit::LogCapture cap;
    EXPECT_FALSE(StringExtension::Match("x", "("));
    EXPECT_TRUE(cap.Has("invalid pattern"));
}

}  // namespace
