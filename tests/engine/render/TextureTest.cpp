// Pixel operations on a texture.

#include <gtest/gtest.h>

#include "engine/render/Texture.h"

using namespace engine;

namespace {

TEST(Texture, ACircleCutKeepsTheInscribedCircleAndClearsTheCorners) {
    // A square and a wide picture: the circle is the largest that fits, centred.
    for (const auto& [w, h] : std::initializer_list<std::pair<int, int>>{{32, 32}, {48, 20}}) {
        Texture source(w, h, "head");
        source.Fill({0.2f, 0.4f, 0.6f, 1});
        const auto round = source.CircleCut();
        ASSERT_TRUE(round);
        ASSERT_EQ(round->width(), w);
        ASSERT_EQ(round->height(), h);
        const int r = std::min(w, h) / 2;
        auto alpha = [&](int x, int y) { return round->PixelAt(x, y) & 0xFF; };
        EXPECT_EQ(alpha(w / 2, h / 2), 255u) << w << "x" << h;
        EXPECT_EQ(alpha(w / 2 - r + 1, h / 2), 255u) << "just inside the edge";
        EXPECT_EQ(alpha(0, 0), 0u) << "a corner";
        EXPECT_EQ(alpha(w - 1, h - 1), 0u) << "the opposite corner";
        if (w > h) {
            EXPECT_EQ(alpha(0, h / 2), 0u) << "beside the circle of a wide picture";
        }
        // The edge is smoothed: some pixels are neither clear nor solid.
        bool partial = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) partial = partial || (alpha(x, y) > 0 && alpha(x, y) < 255);
        EXPECT_TRUE(partial) << w << "x" << h;
        EXPECT_EQ(round->PixelAt(w / 2, h / 2) >> 8, source.PixelAt(w / 2, h / 2) >> 8)
            << "colours kept";
        EXPECT_EQ(source.PixelAt(0, 0) & 0xFF, 255u) << "the source is left as it was";
    }
}

}  // namespace
