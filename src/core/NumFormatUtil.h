#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// One row of the big-number suffix table.
struct unitsCell {
    std::string unit;
};

/// The suffixes of powers of 1000: row k stands for 1000^k. Rows 0 to 4 are "", K, M, B, T; rows
/// 5 to 524 are two lower-case letters, aa to tz.
class unitsConfig {
  public:
    static constexpr int RowNum = 525;

    static const unitsConfig& getInstace();

    const unitsCell* getCell(int key) const;
    /// The row whose key is the decimal text `key` ("0" ... "524").
    const unitsCell* getCell(std::string_view key) const;

  private:
    unitsConfig();
    unitsCell rows_[RowNum];
};

class NumFormatUtil {
  public:
    /// The short form of a coin amount: below 1000 the number itself (two decimals when it has a
    /// fraction), otherwise divided by 1000 while above 1000, with two decimals and the suffix of
    /// the number of divisions. Infinite and not-a-number values give "INF", "-INF" and "NaN".
    static std::string BigNumToString(double value);

    /// A mainland mobile number: 11 ASCII digits, 1 then one of 3, 4, 5, 7, 8.
    static bool IsMobilePhone(std::optional<std::string_view> input);
    /// A plain e-mail address (surrounding blanks ignored).
    static bool IsEmail(std::string_view email);
};

}  // namespace core
