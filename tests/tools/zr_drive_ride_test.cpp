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

// The ride's two pictures at the ticks given, after the bike met the bales: its arrow on the map
// moved less than 2.5 map pixels between them (a map pixel is some 1.4 ft; at the 46 mph the
// bike brings it would move 15 pixels in 40 ticks, and leave the map's edge soon after).
// options: the keys, then after "--" the game's own options.
void expect_stopped(std::vector<std::string> options, long first, long second) {
    drive_run r;
    options.insert(options.begin(), {"--shot", std::to_string(first), "--shot", std::to_string(second), "--quit",
                                     "2600"});
    options.insert(options.end(), {"--draw-speed", "1", "--draw-time", "1"});
    r.run(options);
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot after(r.file(1)), later(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(after));
    ASSERT_TRUE(png_shot_full_screen(later));
    map_arrow a = arrow_on_map(after), b = arrow_on_map(later);
    ASSERT_GT(a.pixels, 20) << "the bike's arrow left the map";
    ASSERT_GT(b.pixels, 20) << "the bike's arrow left the map";
    EXPECT_LT(std::hypot(b.x - a.x, b.y - a.y), 2.5)
        << "the arrow moved from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
}

}  // namespace

// The practice ride from Tab at the start: the throttle held from 15.6 s, straight on at the
// first corner, where the bales stop the bike by 0:04.8 of the race.
TEST(tools_zr_drive_ride, TheFirstCornersBalesStopThePracticeRide) {
    expect_stopped({"--key", "tab@2", "--hold", "x@2000-2600", "--", "--track", "tracks/practice"}, 2520, 2560);
}

// The same from the New Race line-up on the practice track (its gate beside the first one's):
// the bales stop the bike by 0:03.2 of the race; with the throttle still open it scrapes a few
// feet along the row and falls by it.
TEST(tools_zr_drive_ride, TheFirstCornersBalesStopANewRacesRide) {
    expect_stopped({"--key", "enter@100", "--key", "down@110", "--key", "down@120", "--type", "p@130", "--key",
                    "down@140", "--key", "right@150", "--key", "up@160", "--key", "up@170", "--key", "enter@180", "--hold",
                    "x@1950-2600", "--"},
                   2560, 2596);
}
