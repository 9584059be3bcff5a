/*
 * Checks small helpers for vectors, maps, enums, types and floats, mostly at their edges: null or
 * empty input, counts and indices out of range, names that match nothing. Such input yields an
 * empty result, a capped one or no change, and in some cases a warning, which LogCapture collects.
 */
#include "_Base/extensions/CollectionExtension.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "_Base/extensions/TypeExtension.h"
#include "engine/core/App.h"
#include "support/TestKit.h"

using namespace BaseFramework;

namespace {

TEST(ListExtension, RandomPicksAndWarnings) {
    engine::App app;
    testkit::LogCapture cap;
    std::vector<int> empty;
    EXPECT_EQ(ListExtension::GetRandomItem(empty), std::nullopt);
    EXPECT_TRUE(cap.Has("List is empty"));
    EXPECT_EQ(ListExtension::RemoveFirst<int>(nullptr), std::nullopt);
    EXPECT_TRUE(cap.Has("List is null"));

    std::vector<int> v{10, 11, 12, 13, 14, 15};
    // Indices come back, not values. Just 10, 12 and 14 pass the filter, so three distinct results
    // also prove that no index was picked twice.
    auto picked = ListExtension::GetRandomItemIndex(v, 3, [](int x) { return x % 2 == 0; });
    std::set<int> distinct(picked.begin(), picked.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (int i : picked) EXPECT_EQ(v[static_cast<size_t>(i)] % 2, 0);
    EXPECT_EQ(ListExtension::GetRandomItemIndex(v, 99).size(), v.size());

    EXPECT_EQ(ListExtension::RemoveFirst(&v), 10);
    EXPECT_EQ(ListExtension::RemoveLast(&v), 15);
    EXPECT_EQ(v, (std::vector<int>{11, 12, 13, 14}));
    // A swap, not an insertion: 14 at index 3 trades places with 11 at index 0, and 12 and 13 stay
    // put.
    ListExtension::KeepItemInIndex(v, 14, 0);
    EXPECT_EQ(v, (std::vector<int>{14, 12, 13, 11}));
    ListExtension::KeepItemInIndex(v, 99, 1);
    // The number in the message is the index asked for, not the item 99.
    EXPECT_TRUE(cap.Has("KeepItemInIndex, this item:[1] not in IList"));
    ListExtension::Swap(v, 0, 9);  // out of range: nothing
    EXPECT_EQ(v[0], 14);

    auto shuffled = v;
    ListExtension::Shuffle(shuffled);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<int>{11, 12, 13, 14}));
}

TEST(ListExtension, ForEachFormsAndRemovalWhileWalkingBackwards) {
    std::vector<int> v{1, 2, 3, 4};
    int sum = 0;
    ListExtension::ForEach(v, [&](int i, int& x) { sum += i * x; });
    EXPECT_EQ(sum, 0 * 1 + 1 * 2 + 2 * 3 + 3 * 4);
    // Going backwards lets the callback erase: at index 3 the 4 goes, then at index 1 the 2, and
    // only positions already visited shift.
    ListExtension::ForEachReverse(v, [&](int i, int& x) {
        if (x % 2 == 0) v.erase(v.begin() + i);
    });
    EXPECT_EQ(v, (std::vector<int>{1, 3}));
}

TEST(ArrayExtension, SubArraysClampAndGridsWalk) {
    std::vector<int> a{1, 2, 3, 4, 5};
    EXPECT_EQ(ArrayExtension::SubArray(a, 3), (std::vector<int>{4, 5}));
    EXPECT_EQ(ArrayExtension::SubArray(a, 1, 2), (std::vector<int>{2, 3}));
    // One element is left from index 4, so a length of 10 is cut to 1; a start past the end gives
    // an empty result.
    EXPECT_EQ(ArrayExtension::SubArray(a, 4, 10), (std::vector<int>{5}));
    EXPECT_TRUE(ArrayExtension::SubArray(a, 9, 1).empty());
    std::vector<std::vector<int>> grid{{1, 2}, {3}};
    std::vector<std::vector<int>> hollow{{}, {}};
    EXPECT_TRUE(ArrayExtension::IsEmptyOrNull(&hollow));
    EXPECT_FALSE(ArrayExtension::IsEmptyOrNull(&grid));
    std::string cells;
    ArrayExtension::ForEach(grid, [&](int r, int c, int& x) {
        cells += std::to_string(r) + std::to_string(c) + ":" + std::to_string(x) + " ";
    });
    EXPECT_EQ(cells, "00:1 01:2 10:3 ");
}

TEST(DictionaryExtension, AddRangeAndText) {
    testkit::LogCapture cap;
    std::map<std::string, int> m{{"a", 1}};
    // Existing keys keep their value unless the third argument is true: a stays 1 here and becomes
    // 9 in the next call.
    DictionaryExtension::AddRange(&m, {{"a", 9}, {"b", 2}});
    EXPECT_EQ(m, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    DictionaryExtension::AddRange(&m, {{"a", 9}}, true);
    EXPECT_EQ(m["a"], 9);
    EXPECT_EQ(DictionaryExtension::ToCustomString(&m), "{[a, 9],[b, 2]}");
    std::map<std::string, int>* none = nullptr;
    EXPECT_EQ(DictionaryExtension::ToCustomString(none), "{}");
    DictionaryExtension::ForEach(none, [](auto&, auto&) {});
    EXPECT_TRUE(cap.Has("Dictionary is null"));
}

enum class CoinType { Money = 1, Diamond = 2, RedEnvelope = 3 };

TEST(TypeExtension, EnumsTypesAndFloats) {
    static constexpr std::pair<std::string_view, CoinType> kNames[] = {
        {"Money", CoinType::Money}, {"Diamond", CoinType::Diamond}};
    EXPECT_EQ(EnumExtension::ToEnum<CoinType>("Diamond", kNames), CoinType::Diamond);
    // Digits are taken as the underlying value, even with no name table.
    EXPECT_EQ(EnumExtension::ToEnum<CoinType>("3"), CoinType::RedEnvelope);
    EXPECT_EQ(EnumExtension::ToEnum<CoinType>(""), std::nullopt);
    EXPECT_EQ(EnumExtension::ToEnum<CoinType>("Gold", kNames), std::nullopt);

    struct Base {
        // The virtual destructor makes Base polymorphic, so the dynamic type can be read through a
        // Base pointer.
        virtual ~Base() = default;
    };
    struct Derived : Base {};
    Derived d;
    Base* b = &d;
    EXPECT_TRUE(TypeExtension::IsTypeof<Derived>(b));
    EXPECT_EQ(TypeExtension::GetTypeName(*b), "Derived");
    EXPECT_TRUE(TypeExtension::IsSimple<std::string>());
    EXPECT_FALSE(TypeExtension::IsSimple<Base>());
    EXPECT_EQ(objectExtension::As<Derived>(b), &d);

    EXPECT_TRUE(FloatExtension::Eq(0.1f + 0.2f, 0.1f + 0.2f));
    // The second literal rounds to the float right after 1, so Eq must tell even neighbours apart.
    EXPECT_FALSE(FloatExtension::Eq(1.0f, 1.0000001f));
    EXPECT_TRUE(FloatExtension::Le(1.0f, 1.0f));
    EXPECT_FALSE(FloatExtension::Lt(1.0f, 1.0f));
}

}  // namespace
