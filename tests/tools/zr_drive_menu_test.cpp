// The menus as a player meets them, run by zr-drive on a 1024 x 768 screen and judged by the
// colours of the main menu's button rectangles, the disclaimer band, the quit page's lines and
// the console page: keys, hover, a click on Quit, the Chat key, a drag that selects nothing, and
// the menu a failed connection opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {


// The console's and the build stamp's grey 0.75.
bool grey(const unsigned char *c) {
    return c[0] > 150 && c[0] < 215 && std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12;
}

// The console's fading lines over the title picture dimmed under a menu: a lighter neutral grey
// than anything of the dimmed picture.
bool line_grey(const unsigned char *c) {
    return c[0] >= 115 && c[0] < 215 && std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12;
}

bool text_dark(const unsigned char *c) {
    return c[0] < 90 && c[1] < 90 && c[2] < 90;
}

// The share of main-menu button i's inside that shows the highlight.
double button(const png_shot &s, int i) {
    return s.share(336, 87 + 57 * i, 688, 105 + 57 * i, png_shot_highlight);
}

// Only button `selected` highlighted.
void expect_selected(const png_shot &s, int selected, const std::string &what) {
    for (int i = 0; i < 9; i++) {
        if (i == selected)
            EXPECT_GT(button(s, i), 0.6) << what << " button " << i;
        else
            EXPECT_LT(button(s, i), 0.3) << what << " button " << i;
    }
}

}  // namespace

// Arrow keys move the white button; the disclaimer fades by 11.7 s; the build stamp stays.
TEST(tools_zr_drive_menu, KeysMoveTheSelection) {
    drive_run r;
    r.run({"--shot", "128", "--key", "down@200", "--key", "down@208", "--shot", "256", "--shot", "1500",
           "--quit", "1508"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot first(r.file(1)), moved(r.file(2)), later(r.file(3));
    ASSERT_TRUE(png_shot_full_screen(first) && png_shot_full_screen(moved) && png_shot_full_screen(later));
    // The pointer rests on "Bike Setup" at the screen's centre: it selects nothing.
    expect_selected(first, 0, "at 1 s");
    expect_selected(moved, 2, "after two downs");
    expect_selected(later, 2, "at 11.7 s");
    // The two disclaimer lines, white, at lines 37 and 38 of 40.
    EXPECT_GT(first.share(180, 712, 840, 748, png_shot_white), 0.04);
    EXPECT_LT(later.share(180, 712, 840, 748, png_shot_white), 0.002);
    // The build stamp, grey at the lower right.
    EXPECT_GT(later.share(700, 748, 1020, 766, grey), 0.05);
    // The title picture shows through the grey backdrop, dimmed.
    EXPECT_GT(first.mean(0, 300, 300, 700), 20);
    EXPECT_LT(first.mean(0, 300, 300, 700), 160);
    // Dimmed so far that every grey label stands out of it as over a race (whose least is about
    // 78 on the practice track; over the picture at its full light "Playback Race", over the
    // game's name, gets 71).
    for (int i = 1; i < 9; i++) EXPECT_GT(first.text_contrast(336, 87 + 57 * i, 688, 105 + 57 * i), 85) << "button " << i;
}

// Pointing selects without a key; a click on Quit shows the quit page, and one typed key ends
// the game in order.
TEST(tools_zr_drive_menu, HoverAndAClickOnQuit) {
    drive_run r;
    r.run({"--move", "512,267@100", "--shot", "128", "--move", "512,552@196", "--click", "left@200", "--shot",
           "256", "--type", "x@300", "--quit", "1000"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("zr-drive: the game ended at tick 300"), std::string::npos) << r.out;
    png_shot hovered(r.file(1)), quit(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(hovered) && png_shot_full_screen(quit));
    expect_selected(hovered, 3, "pointing at Time Trial");
    // "ZR Simulator" at rows 8..10 of a 25-row grid, the line below at rows 13..14.
    EXPECT_GT(quit.share(300, 250, 724, 305, png_shot_white), 0.05);
    EXPECT_GT(quit.share(140, 400, 885, 430, png_shot_white), 0.05);
    EXPECT_LT(button(quit, 0), 0.1);
    EXPECT_LT(button(quit, 8), 0.1);
    std::string log = test_read_file(r.folder() + "lastlog.txt");
    ASSERT_GT(log.size(), 40u);
    EXPECT_NE(log.find("Window shutdown complete", log.size() - 40), std::string::npos) << log;
}

// A click acts where the pointer was at its tick: a move away from Quit scripted after the click,
// in the same pass or the next, leaves the click on Quit (the quit page, which one typed key
// ends), and so does a key pressed on the hovered button before a move; a move at the click's own
// tick clicks where the pointer went (Time Trial, which starts a race the key does not end).
TEST(tools_zr_drive_menu, ClickBeforeAMoveActsWhereThePointerWas) {
    const struct {
        const char *name;
        std::vector<std::string> options;
        bool quit;
    } cases[] = {
        {"moved 2 ticks after the click", {"--click", "left@198", "--move", "512,267@200"}, true},
        {"moved 1 tick after the click", {"--click", "left@197", "--move", "512,267@198"}, true},
        {"moved 6 ticks after the click", {"--click", "left@197", "--move", "512,267@203"}, true},
        {"enter, then moved", {"--key", "enter@197", "--move", "512,267@199"}, true},
        {"moved at the click's tick", {"--click", "left@200", "--move", "512,267@200"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drive_run r;
        std::vector<std::string> options = {"--move", "512,552@100"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        options.insert(options.end(), {"--type", "x@300", "--quit", "400"});
        r.run(options);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("zr-drive: the game ended at tick 300") != std::string::npos, c.quit) << r.out;
    }
}

// A race from the command line runs without the menu; the Chat key opens the console over the
// darkened view with an empty input line, and Esc closes it.
TEST(tools_zr_drive_menu, ChatKeyOpensTheConsoleOverTheRace) {
    drive_run r;
    r.run({"--key", "t@100", "--type", "t@100", "--shot", "128", "--key", "esc@200", "--shot", "256", "--quit",
           "264", "--", "--track", "tracks/practice"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot console(r.file(1)), race(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(console) && png_shot_full_screen(race));
    // The sky darkened under the console, bright in the race.
    EXPECT_LT(console.mean(300, 100, 700, 300), 0.5 * race.mean(300, 100, 700, 300));
    // The log's newest lines in grey on the rows above the input line (rows 48 and 49 of 53).
    EXPECT_GT(console.share(0, 695, 340, 724, grey), 0.02);
    // The input line at the bottom, selected and empty: the Chat key's own "t" is not in it.
    EXPECT_GT(console.share(40, 733, 1010, 742, png_shot_highlight), 0.9);
    EXPECT_LT(console.share(40, 731, 1010, 744, text_dark), 0.01);
}

// Dragging with the left button held over the buttons selects none of them; once released,
// pointing selects again.
TEST(tools_zr_drive_menu, NoHoverWhileTheButtonIsHeld) {
    drive_run r;
    r.run({"--press", "left@100-200", "--glide", "512,100:512,552@104-196", "--shot", "196", "--move",
           "512,160@210", "--shot", "256", "--quit", "264"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot held(r.file(1)), released(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(held) && png_shot_full_screen(released));
    expect_selected(held, 0, "dragged over every button");
    expect_selected(released, 1, "pointing at Playback Race");
}

// "--connect" to a port nobody answers: the bare title picture while it tries; once the client
// gives up ("Server not responding" after 30 s, then "Disconnected") the main menu opens over it,
// "New Race" white, with the reason on the console lines at the top left.
TEST(tools_zr_drive_menu, AFailedConnectionOpensTheMainMenu) {
    drive_run r;
    r.run({"--shot", "640", "--shot", "4480", "--quit", "4488", "--", "--connect",
           "127.0.0.1:" + std::to_string(test_free_udp_port())});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string log = r.log();
    size_t lost = log.find("Server not responding");
    ASSERT_NE(lost, std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected", lost), std::string::npos) << log;
    png_shot trying(r.file(1)), failed(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(trying) && png_shot_full_screen(failed));
    // The menu's backdrop dims the picture, and its buttons stand over it.
    EXPECT_LT(failed.mean(0, 300, 300, 700), 0.8 * trying.mean(0, 300, 300, 700));
    expect_selected(failed, 0, "after the failure");
    EXPECT_LT(trying.share(336, 372, 688, 390, text_dark) + trying.share(336, 372, 688, 390, grey), 0.2);
    EXPECT_GT(failed.share(0, 0, 180, 75, line_grey), 0.03);
    EXPECT_LT(failed.share(0, 100, 180, 175, line_grey), 0.005);   // the picture's own
}
