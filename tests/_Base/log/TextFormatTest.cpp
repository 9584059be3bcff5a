/*
 * Checks how single values are turned into text and how composite patterns such as "{0,4}" or
 * "{1:D3}" are filled from an argument list.
 */
#include "_Base/log/TextFormat.h"

#include <gtest/gtest.h>

using BaseFramework::FormatArg;
using BaseFramework::ToText;
using BaseFramework::TryFormat;

namespace {

TEST(TextFormat, NumbersReadAsTheGameWritesThem) {
    // The shortest digits that identify the float are written, not those of its widened double
    // value.
    EXPECT_EQ(ToText(0.2f), "0.2");
    EXPECT_EQ(ToText(1.0f), "1");
    EXPECT_EQ(ToText(1.5), "1.5");
    // Negative zero loses its sign.
    EXPECT_EQ(ToText(-0.0), "0");
    // Exponents carry a sign and at least two digits.
    EXPECT_EQ(ToText(1e15), "1E+15");
    EXPECT_EQ(ToText(0.00001), "1E-05");
    EXPECT_EQ(ToText(123456.0), "123456");
    EXPECT_EQ(ToText(int64_t{-9000000000}), "-9000000000");
    EXPECT_EQ(ToText(true), "True");
}

TEST(TextFormat, CompositePatterns) {
    struct Case {
        const char* pattern;
        std::vector<FormatArg> args;
        // nullopt marks a pattern that must be refused: an unbalanced brace, a name in place of an
        // index, or an index beyond the arguments.
        std::optional<std::string> expected;
    } cases[] = {
        {"{0}_delay_{1}", {"Board", 0.2f}, "Board_delay_0.2"},
        {"{1}{0}", {"a", "b"}, "ba"},
        {"{{literal}} {0}", {1}, "{literal} 1"},
        {"[{0,4}|{0,-4}]", {7}, "[   7|7   ]"},
        {"{0:F1} {0:N0} {1:D3} {1:X}", {1234.56, 255}, "1234.6 1,235 255 FF"},
        {"{0:P0}", {0.5}, "50 %"},
        {"{0", {1}, std::nullopt},
        {"0}", {1}, std::nullopt},
        {"{a}", {1}, std::nullopt},
        {"{1}", {1}, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(TryFormat(c.pattern, c.args), c.expected) << c.pattern;
}

}  // namespace
