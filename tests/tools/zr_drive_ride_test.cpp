// zr-drive of the practice ride a player types from the README: full throttle from the gate,
// straight on at the first corner into its row of hay bales.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {

// Where the viewed rider's red arrow stands on the HUD's map (the top right corner of a 1024 x
// 768 picture): the centre of its red pixels, and how many there are (0: not on the map).
struct map_arrow {
    double x = 0, y = 0;
    int pixels = 0;
};

map_arrow arrow_on_map(const png_shot &s) {
    map_arrow a;
    for (int y = 0; y < 180; y++)
        for (int x = 840; x < 1024; x++) {
            const unsigned char *c = s.pixels + ((size_t)y * s.width + x) * s.channels;
            if (!(c[0] > 180 && c[1] < 40 && c[2] < 40)) continue;
            a.x += x;
            a.y += y;
            a.pixels++;
        }
    if (a.pixels) a.x /= a.pixels, a.y /= a.pixels;
    return a;
}

}  // namespace

// The bales stop the bike or throw its rider: from 0:04.8 of the race on, with the throttle still
// held, the bike's arrow on the map stays where the row stopped it (a map pixel is some 1.4 ft:
// at the 46 mph the bike brings it would move 30 pixels in the 0.6 s between the pictures, off
// the map's edge).
TEST(tools_zr_drive_ride, TheFirstCornersBalesStopThePracticeRide) {
    drive_run r;
    r.run({"--key", "tab@2", "--hold", "x@2000-2600", "--shot", "2520", "--shot", "2596", "--quit", "2600", "--",
           "--track", "tracks/practice", "--draw-speed", "1", "--draw-time", "1"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot after(r.file(1)), last(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(after));
    ASSERT_TRUE(png_shot_full_screen(last));
    map_arrow a = arrow_on_map(after), b = arrow_on_map(last);
    ASSERT_GT(a.pixels, 20) << "the bike's arrow left the map";
    ASSERT_GT(b.pixels, 20) << "the bike's arrow left the map";
    EXPECT_LT(std::hypot(b.x - a.x, b.y - a.y), 2.0)
        << "the arrow moved from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
}
