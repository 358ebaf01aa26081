// zr-drive with and without "--nommx": the software ground textures are composed with the plain
// products instead of the wide ones, and the picture stays within their rounding of the default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

TEST(tools_zr_drive_ground, NoMmxComposesThePlainWayWithinRounding) {
    drive_run r;
    // The first run writes the configuration: "Software" composition, the default at first start.
    r.run({"--quit", "8", "--", "--track", "tracks/practice"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.config().find("\nrender_texture=Software\n"), std::string::npos) << r.config();
    const std::vector<std::string> chase = {"--key", "tab@4", "--shot", "300", "--quit", "304", "--",
                                            "--track", "tracks/practice"};
    r.run(chase);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> plain = chase;
    plain.push_back("--nommx");
    r.run(plain);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.log().find("Ignoring MMX"), std::string::npos);
    png_shot wide(r.file(1)), narrow(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(wide));
    ASSERT_TRUE(png_shot_full_screen(narrow));
    // The track and grass before and beside the bike, below the title and above the gauges.
    long pixels = 0, differ = 0;
    int worst = 0;
    for (int y = 440; y < 580; y++)
        for (int x = 240; x < 840; x++, pixels++) {
            const unsigned char *a = wide.pixels + ((size_t)y * 1024 + x) * wide.channels;
            const unsigned char *b = narrow.pixels + ((size_t)y * 1024 + x) * narrow.channels;
            int d = 0;
            for (int c = 0; c < 3; c++) d = std::max(d, std::abs(a[c] - b[c]));
            worst = std::max(worst, d);
            differ += d != 0;
        }
    EXPECT_LE(worst, 4);
    EXPECT_GT(differ, pixels / 20) << "the plain products are not in use";
}
