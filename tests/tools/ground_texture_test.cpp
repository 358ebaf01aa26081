// The stock ground textures: their colours, their contrast, and a period that matches the part
// of the picture a tile shows (pixels 16 to 239), so no seam shows at tile edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tools/zrdatagen/imagegen.h"

TEST(tools_ground_textures, ColoursContrastAndPeriod) {
    struct {
        const char *kind;
        double r, g, b;
    } kinds[] = {{"dirt", 124, 91, 60}, {"grass", 68, 109, 41}, {"sand", 204, 183, 134}, {"mud", 76, 60, 44}};
    for (auto &k : kinds) {
        datagen_image img = datagen_ground_image(k.kind);
        ASSERT_EQ(img.width, 256);
        ASSERT_EQ(img.channels, 3);
        double sum[3] = {0, 0, 0}, lum = 0, lum2 = 0;
        long extreme = 0, seams = 0;
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                const unsigned char *p = &img.pixels[((size_t)y * 256 + x) * 3];
                for (int c = 0; c < 3; c++) sum[c] += p[c];
                double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                lum += l;
                lum2 += l * l;
                extreme += (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
                // Pixel p and p + 224 are the same picture.
                if (x + 224 < 256) seams += memcmp(p, p + 3 * 224, 3) != 0;
                if (y + 224 < 256) seams += memcmp(p, p + 3 * 256 * 224, 3) != 0;
            }
        double count = 256.0 * 256.0, mean = lum / count;
        double deviation = std::sqrt(lum2 / count - mean * mean);
        EXPECT_NEAR(sum[0] / count, k.r, 8) << k.kind;
        EXPECT_NEAR(sum[1] / count, k.g, 8) << k.kind;
        EXPECT_NEAR(sum[2] / count, k.b, 8) << k.kind;
        EXPECT_GE(deviation, 10) << k.kind;
        EXPECT_LE(deviation, 30) << k.kind;
        EXPECT_EQ(extreme, 0) << k.kind;
        EXPECT_EQ(seams, 0) << k.kind;
    }
}

// The dirt-grass transitions: near each corner of the part a tile shows (pixels 16 to 239) the
// grass picture where the corner's bit is set, else the dirt picture (bit 0 at +x +y, 1 at -x +y,
// 2 at +x -y, 3 at -x -y); along an edge whose two corners are dirt, the dirt picture itself, so
// the tile meets a plain dirt tile without a seam; grass covers what its corners weigh.
TEST(tools_ground_textures, DirtGrassTransitions) {
    datagen_image dirt = datagen_ground_image("dirt"), grass = datagen_ground_image("grass");
    auto same = [](const datagen_image &a, const datagen_image &b, int x, int y) {
        return memcmp(&a.pixels[((size_t)y * 256 + x) * 3], &b.pixels[((size_t)y * 256 + x) * 3], 3) == 0;
    };
    // The share of the shown part nearer the grass picture than the dirt one.
    auto grass_share = [&](const datagen_image &t) {
        int nearer = 0;
        for (int y = 16; y < 240; y++)
            for (int x = 16; x < 240; x++) {
                size_t at = ((size_t)y * 256 + x) * 3;
                int to_grass = 0, to_dirt = 0;
                for (int c = 0; c < 3; c++) {
                    to_grass += std::abs(t.pixels[at + c] - grass.pixels[at + c]);
                    to_dirt += std::abs(t.pixels[at + c] - dirt.pixels[at + c]);
                }
                nearer += to_grass < to_dirt;
            }
        return nearer / (224.0 * 224.0);
    };
    double shares[16] = {};
    const int corner_x[4] = {239, 16, 239, 16}, corner_y[4] = {239, 239, 16, 16};
    for (int mask = 1; mask <= 14; mask++) {
        std::string name = "dirt-grass-";
        for (int b = 3; b >= 0; b--) name += (mask >> b) & 1 ? '1' : '0';
        datagen_image t = datagen_ground_image(name);
        ASSERT_EQ(t.width, 256) << name;
        ASSERT_EQ(t.channels, 3) << name;
        for (int c = 0; c < 4; c++) {
            const datagen_image &want = (mask >> c) & 1 ? grass : dirt;
            int hits = 0;
            for (int dy = 0; dy < 6; dy++)
                for (int dx = 0; dx < 6; dx++)
                    hits += same(t, want, corner_x[c] + (c % 2 ? dx : -dx), corner_y[c] + (c < 2 ? -dy : dy));
            EXPECT_EQ(hits, 36) << name << " corner " << c;
        }
        // The edges: top (corners 2, 3), bottom (0, 1), left (1, 3), right (0, 2).
        const int edges[4][3] = {{2, 3, 0}, {0, 1, 1}, {1, 3, 2}, {0, 2, 3}};
        for (const auto &e : edges) {
            if ((mask >> e[0]) & 1 || (mask >> e[1]) & 1) continue;
            int differ = 0;
            for (int i = 16; i < 240; i++) {
                int x = e[2] == 2 ? 16 : e[2] == 3 ? 239 : i, y = e[2] == 0 ? 16 : e[2] == 1 ? 239 : i;
                differ += !same(t, dirt, x, y);
            }
            EXPECT_EQ(differ, 0) << name << " edge " << e[2];
        }
        shares[mask] = grass_share(t);
    }
    // Grass where the corners weigh more than half: a tile and its complement share the picture
    // between them; one corner covers a little, three nearly all.
    for (int mask = 1; mask <= 14; mask++) {
        EXPECT_NEAR(shares[mask] + shares[15 - mask], 1, 0.3) << mask;
        int corners = __builtin_popcount((unsigned)mask);
        if (corners == 1) { EXPECT_LT(shares[mask], 0.35) << mask; }
        if (corners == 2) { EXPECT_NEAR(shares[mask], 0.5, 0.2) << mask; }
        if (corners == 3) { EXPECT_GT(shares[mask], 0.65) << mask; }
    }
}
