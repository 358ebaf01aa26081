// The stock paint variants: the recolour keeps lightness and alpha and turns the hue the way it
// says, and every variant has its source texture's size.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/mem.h"
#include "gfx/image.h"
#include "tests/support/test_support.h"
#include "tools/zrdatagen/datagen.h"
#include "tools/zrdatagen/modelgen.h"

TEST(tools_paint_variants, RecolourTurnsHueKeepsGreyAndAlpha) {
    datagen_image img = datagen_image_new(4, 1, 4, {0, 0, 0, 255});
    const unsigned char in[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 128}, {128, 128, 128, 7}, {18, 50, 196, 255}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) img.pixels[i * 4 + k] = in[i][k];
    // A third of a turn: red to green, blue to red; grey stays; alpha is kept.
    datagen_image third = datagen_recolour(img, 85, {0, 0, 0, 255}, 0);
    const unsigned char *p = third.pixels.data();
    EXPECT_LT(p[0], 8);
    EXPECT_GT(p[1], 245);
    EXPECT_LT(p[2], 8);
    EXPECT_GT(p[4], 245);
    EXPECT_LT(p[5] + p[6], 16);
    EXPECT_EQ(p[7], 128);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[8 + k], 128, 1);
    EXPECT_EQ(p[11], 7);
    // The team blue turned by two thirds is green; a whole tint gives the tint.
    datagen_image green = datagen_recolour(img, 171, {0, 0, 0, 255}, 0);
    EXPECT_GT(green.pixels[13], green.pixels[12] + 100);
    EXPECT_GT(green.pixels[13], green.pixels[14] + 100);
    datagen_image tinted = datagen_recolour(img, 0, {212, 170, 40, 255}, 100);
    EXPECT_EQ(tinted.pixels[12], 212);
    EXPECT_EQ(tinted.pixels[13], 170);
    EXPECT_EQ(tinted.pixels[14], 40);
}

TEST(tools_paint_variants, VariantsKeepTheirSourceSize) {
    temp_dir t;
    struct {
        std::function<std::string()> variant;
        datagen_image source;
    } cases[] = {
        {datagen_paint_rider_body_red, datagen_rider_body_image()},
        {datagen_paint_rider_body_yellow, datagen_rider_body_image()},
        {datagen_paint_rider_head_white, datagen_rider_head_image()},
        {datagen_paint_rider_head_red, datagen_rider_head_image()},
        {datagen_paint_wheels_gold, datagen_wheels_image()},
        {datagen_paint_default_bike_green, datagen_bike_image(0)},
    };
    for (auto &c : cases) {
        std::string file = t.file("v.png");
        ASSERT_TRUE(test_write_file(file, c.variant()));
        unsigned char *pixels = nullptr;
        int w = 0, h = 0, channels = 0;
        ASSERT_TRUE(image_read_png(file.c_str(), &pixels, &w, &h, &channels, nullptr));
        EXPECT_EQ(w, c.source.width);
        EXPECT_EQ(h, c.source.height);
        EXPECT_EQ(channels, c.source.channels);
        mem_free(pixels);
    }
}
