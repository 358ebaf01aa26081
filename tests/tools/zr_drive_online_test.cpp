// zr-drive online against the fake race server program: what the player sees of the other
// rider, the server's echo of the player's own moves.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {

// A rider's suit: the stock riders wear a saturated blue.
bool suit_blue(const unsigned char *c) {
    return c[2] > 140 && c[0] < 90 && c[1] < 120;
}

}  // namespace

// The player stands at the practice track's gate in the chase view; the echo rides the player's
// moves from the next gate, so once its records come it stands beside the player, to the left in
// this view. It is drawn there as a rider of the race, not faded out as a demo's ghost riding
// near the player would be.
TEST(tools_zr_drive_online, TheEchoRiderStandsAtTheNextGate) {
    temp_dir home;
    const std::string folder = home.path + "/ZR Simulator/";
    std::string out;
    int status = drive_online(home, "--key tab@300 --shot 2000 --quit 2010", &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    png_shot shot(folder + "screenshot001.png");
    ASSERT_TRUE(png_shot_full_screen(shot)) << out;
    double player = shot.share(470, 340, 560, 420, suit_blue);
    double echo = shot.share(330, 340, 430, 420, suit_blue);
    double right = shot.share(600, 340, 700, 420, suit_blue);
    SCOPED_TRACE(testing::Message() << "suit blue: echo " << echo << ", player " << player << ", right of the player "
                                    << right);
    EXPECT_GT(player, 0.15);
    EXPECT_GT(echo, 0.1) << test_read_file(folder + "lastlog.txt");
    EXPECT_LT(right, 0.02);   // one rider beside the player, not a blue picture
}
