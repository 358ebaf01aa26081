// zr-drive without a sound device: the game says once, on the terminal, that it plays silent, and
// the sound library's own lines go to the log instead of the terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/drive_run.h"

namespace {

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST(tools_zr_drive, NoSoundDeviceSaysSoOnce) {
    temp_dir home;
    std::string out;
    // ALSA asked for a device no machine has, whether or not it has a sound card.
    int status = test_run({"xvfb-run", "-a", test_binary_dir() + "/tools/zr-drive", "--quit", "40"},
                          {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path,
                           "SDL_AUDIODRIVER=alsa", "AUDIODEV=zr-no-such-device"},
                          &out, 300);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(count_of(out, "No sound device could be opened: the game plays silent"), 1) << out;
    EXPECT_EQ(count_of(out, "ALSA lib"), 0) << out;
    std::string log = test_read_file(home.path + "/ZR Simulator/lastlog.txt");
    EXPECT_EQ(count_of(log, "No sound device could be opened"), 1) << log;
}
