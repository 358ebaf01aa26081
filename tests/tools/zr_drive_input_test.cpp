// zr-drive's scripted mouse: its options are read strictly, and a pointer that does not land
// where the script put it stops the run instead of clicking in the wrong place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

TEST(tools_zr_drive, MalformedMouseOptionsAreRefused) {
    std::string drive = test_binary_dir() + "/tools/zr-drive", out;
    const std::vector<std::vector<std::string>> bad = {
        {"--move", "10@4"},                  // no y
        {"--move", "10,x@4"},
        {"--glide", "1,1:2,2@9-9"},          // an empty range
        {"--click", "thumb@4"},              // no such button
        {"--drag", "left:1,1@4-8"},          // no end point
        {"--wheel", "0@4"},
        {"--type", "@4"},                    // nothing to type
        {"--shot", "-1"},
    };
    for (const auto &options : bad) {
        std::vector<std::string> argv = {drive};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--quit", "8"});
        EXPECT_EQ(test_run(argv, {}, &out, 30), 2) << options[0] << " " << options[1];
        EXPECT_NE(out.find("usage: zr-drive"), std::string::npos) << out;
    }
}

// The X pointer stays on the 1024 x 768 screen: a move beyond it cannot be read back.
TEST(tools_zr_drive, PointerThatCannotBeMovedStopsTheRun) {
    temp_dir t;
    std::string out;
    int status = test_run({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                           test_binary_dir() + "/tools/zr-drive", "--move", "100,100@4", "--move",
                           "5000,5000@8", "--quit", "20"},
                          {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path}, &out,
                          300);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("zr-drive: pointer could not be moved to 5000,5000"), std::string::npos) << out;
    EXPECT_EQ(out.find("100,100"), std::string::npos) << out;
    // The game still shut down in order.
    std::string log = test_read_file(t.path + "/ZR Simulator/lastlog.txt");
    EXPECT_NE(log.find("Window shutdown complete"), std::string::npos) << log;
}
