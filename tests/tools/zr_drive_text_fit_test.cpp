// Texts that must stay inside their boxes, run by zr-drive as a player meets them: Name and
// Server typed to their full lengths, the console line typed full, the longest labels of the
// Suspension page, long demo names, the disclaimer over the build stamp on a 5:4 screen, the
// HUD under the console's cover, the HUD's own texts and a centred title that starts with
// blanks. Judged by the colours of the regions around the boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool black_text(const unsigned char *c) {
    return c[0] < 60 && c[1] < 60 && c[2] < 60;
}

bool light(const unsigned char *c) {
    return c[0] > 160 && c[1] > 160 && c[2] > 160;
}

// The caret's grey 0.5.
bool caret_grey(const unsigned char *c) {
    return c[0] > 110 && c[0] < 145 && std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8;
}

// The build stamp's grey 0.75, and the disclaimer's white.
bool stamp_grey(const unsigned char *c) {
    return c[0] > 150 && c[0] < 215 && std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12;
}

// The share of the box's pixels whose colour differs between two pictures of the same size.
double differ_share(const png_shot &a, const png_shot &b, int x0, int y0, int x1, int y1) {
    double differ = 0, n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, n++) {
            const unsigned char *p = a.pixels + ((size_t)y * a.width + x) * a.channels;
            const unsigned char *q = b.pixels + ((size_t)y * b.width + x) * b.channels;
            differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
        }
    return n > 0 ? differ / n : 0;
}

// A solid column of caret three pixels wide somewhere in x0..x1 over the rows y0..y1.
bool caret_between(const png_shot &s, int x0, int x1, int y0, int y1) {
    for (int x = x0; x + 3 <= x1; x++)
        if (s.share(x, y0, x + 3, y1, caret_grey) > 0.9) return true;
    return false;
}

// The columns of x0..x1 holding text over rows y0..y1: some light pixels, but not a solid bar.
std::vector<bool> text_columns(const png_shot &s, int x0, int x1, int y0, int y1) {
    std::vector<bool> out;
    for (int x = x0; x < x1; x++) {
        double v = s.share(x, y0, x + 1, y1, light);
        out.push_back(v > 0 && v < 0.7);
    }
    return out;
}

}  // namespace

// A field typed to its full length scrolls: nothing of the text shows right of its box, and the
// caret at the end of the text stays inside the box. Name (63 characters) on Bike Setup, Server
// (127) on Multiplayer, both filled with the widest letter.
TEST(tools_zr_drive_text_fit, FullFieldsKeepTheirCaretInTheBox) {
    struct field_case {
        const char *name;
        std::vector<std::string> keys;   // to the field, from the main menu
        int typed;                       // characters typed after the stock text
        int box_x0, box_x1, y0, y1;      // the value box, pixels
    };
    const field_case cases[] = {
        // A 38-row grid, rows 36 cells wide: item 4 at y 162..182, the value box x 515..876.
        {"Name", {"down", "down", "down", "down", "down", "enter", "down", "down", "down", "down"},
         63 - 13, 515, 876, 164, 180},
        // A 32-row grid, the Server row 32 cells wide: item 3 at y 159..183, x 515..896.
        {"Server", {"down", "down", "down", "down", "enter", "down", "down", "down"}, 127 - 9, 515, 896, 161, 181},
    };
    for (const field_case &c : cases) {
        drive_run r;
        long after = 8 + 8 * (long)c.keys.size();
        r.run(drive_keys(8, c.keys) + std::vector<std::string>{"--shot", std::to_string(after),
                                                               "--type", std::string(c.typed, 'W') + "@" + std::to_string(after + 8),
                                                               "--shot", std::to_string(after + 16), "--quit",
                                                               std::to_string(after + 24)});
        ASSERT_EQ(r.status, 0) << c.name << r.out;
        png_shot before(r.file(1)), full(r.file(2));
        ASSERT_TRUE(png_shot_full_screen(before) && png_shot_full_screen(full)) << c.name;
        // The black text of the selected field inside the box, none right of it beyond what the
        // backdrop showed before the typing.
        EXPECT_GT(full.share(c.box_x0 + 4, c.y0, c.box_x1 - 4, c.y1, black_text), 0.15) << c.name;
        double right_before = before.share(c.box_x1 + 6, c.y0, 1024, c.y1, black_text);
        EXPECT_LT(full.share(c.box_x1 + 6, c.y0, 1024, c.y1, black_text), right_before + 0.01) << c.name;
        EXPECT_TRUE(caret_between(full, c.box_x0, c.box_x1 + 3, c.y0, c.y1)) << c.name;
        EXPECT_TRUE(caret_between(before, c.box_x0, c.box_x1 + 3, c.y0, c.y1)) << c.name;
    }
}

// The console line typed to its 119 characters keeps its caret on the screen; the HUD (its FPS
// line and message lines at the top left) does not show through the console's cover: the
// picture there is the one a run without the HUD gives.
TEST(tools_zr_drive_text_fit, ConsoleLineAndCover) {
    auto console_run = [](drive_run &r, const std::vector<std::string> &game) {
        r.run(std::vector<std::string>{"--key", "t@256", "--type", "/togglefps@264", "--key", "enter@272",
                                       "--key", "t@300", "--type", std::string(119, 'W') + "@310", "--shot", "320",
                                       "--quit", "330", "--", "--track", "tracks/practice"} + game);
    };
    drive_run with_hud, without_hud;
    console_run(with_hud, {});
    console_run(without_hud, {"--hidden-hud"});
    ASSERT_EQ(with_hud.status, 0) << with_hud.out;
    ASSERT_EQ(without_hud.status, 0) << without_hud.out;
    png_shot shot(with_hud.file(1)), bare(without_hud.file(1));
    ASSERT_TRUE(png_shot_full_screen(shot) && png_shot_full_screen(bare));
    // The input line (rows 50.4..51.4 of 53) is white with the caret's grey block on screen.
    EXPECT_GT(shot.share(40, 733, 1000, 742, black_text), 0.1);
    EXPECT_TRUE(caret_between(shot, 0, 1024, 733, 742));
    // The top left, where the HUD's lines would be: the same picture as without the HUD.
    EXPECT_LT(differ_share(shot, bare, 0, 0, 400, 120), 0.002);
}

// The HUD's texts as a player's files make them: a config line whose value holds a carriage
// return is quoted by its warning among the console lines over the race, and the track's
// description holds letters beyond plain ASCII, overlong UTF-8 and 150 characters more. The
// race's first second shows the warning on one line and the description with a "?" for each
// character the font lacks, as the same texts written that way show them; the description is
// cut at its box, nothing of it beyond, as a short one shows the sides of the screen.
TEST(tools_zr_drive_text_fit, HudTextsStayOnOneLineInTheirBoxes) {
    auto race_run = [](drive_run &r, const std::string &name, const std::string &desc) {
        ASSERT_TRUE(test_write_file(r.folder() + "config", "player_name=" + name + "\n"));
        ASSERT_TRUE(test_write_file(r.folder() + "tracks/practice/desc", desc + "\n"));
        r.run({"--shot", "64", "--quit", "72", "--", "--track", "tracks/practice"});
        ASSERT_EQ(r.status, 0) << r.out;
    };
    const std::string tail = " " + std::string(150, 'W');
    drive_run player, written, short_desc;
    race_run(player, "first part\rSECOND PART DRAWN OVER THE FIRST", "M\xc3\xbcller \xc0\xaf" + tail);
    race_run(written, "first part SECOND PART DRAWN OVER THE FIRST", "M?ller ??" + tail);
    race_run(short_desc, "first part SECOND PART DRAWN OVER THE FIRST", "M?ller ??");
    png_shot shot(player.file(1)), same(written.file(1)), bare(short_desc.file(1));
    ASSERT_TRUE(png_shot_full_screen(shot) && png_shot_full_screen(same) && png_shot_full_screen(bare));
    EXPECT_LT(differ_share(shot, same, 0, 0, 1024, 768), 0.001);
    // The title's line, 0.1 of the view's unit above its centre: the long one's W's in the middle,
    // and at the sides of the screen the picture a short one leaves.
    EXPECT_GT(differ_share(same, bare, 400, 345, 624, 383), 0.05);
    EXPECT_LT(differ_share(same, bare, 0, 345, 110, 383), 0.002);
    EXPECT_LT(differ_share(same, bare, 914, 345, 1024, 383), 0.002);
}

// A title that starts with blanks is centred on what it shows: the race's title from a track
// description of three tabs and a name is the very picture the name alone gives, where the
// blanks once moved it a third of the screen to the left.
TEST(tools_zr_drive_text_fit, LeadingBlanksLeaveACentredTitleInPlace) {
    auto race_run = [](drive_run &r, const std::string &desc) {
        ASSERT_TRUE(test_write_file(r.folder() + "tracks/practice/desc", desc + "\n"));
        r.run({"--shot", "64", "--quit", "72", "--", "--track", "tracks/practice"});
        ASSERT_EQ(r.status, 0) << r.out;
    };
    drive_run tabbed, plain;
    race_run(tabbed, "\t\t\tPractice Track");
    race_run(plain, "Practice Track");
    png_shot shot(tabbed.file(1)), same(plain.file(1));
    ASSERT_TRUE(png_shot_full_screen(shot) && png_shot_full_screen(same));
    // The title's line, and the whole screen.
    EXPECT_LT(differ_share(shot, same, 0, 345, 1024, 383), 0.001);
    EXPECT_LT(differ_share(shot, same, 0, 0, 1024, 768), 0.001);
}

// The Suspension page's longest labels end before their number boxes: between the end of "Fork
// High Speed Compression Damping" (item 1) and its "50.00" lies the gap "Fork Preload" (item 6,
// the same number) shows before its number.
TEST(tools_zr_drive_text_fit, SuspensionLabelsClearTheirNumbers) {
    drive_run r;
    r.run(drive_keys(8, {"down", "down", "down", "down", "down", "enter", "down", "enter"}) +
          std::vector<std::string>{"--shot", "80", "--quit", "88"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(page));
    // A 34-row grid (cells of 22.6 pixels): item 1 at rows 3.875..4.875, item 6 at 10.75..11.75.
    const int long_y0 = 90, long_y1 = 106, short_y0 = 246, short_y1 = 262;
    // Item 6's number: the last run of text columns before its bar.
    std::vector<bool> columns = text_columns(page, 0, 1024, short_y0, short_y1);
    int bar = 0;
    while (bar < 1024 && page.share(bar, short_y0, bar + 1, short_y1, light) < 0.9) bar++;
    ASSERT_LT(bar, 1000);
    int number_end = bar;
    while (number_end > 0 && !columns[number_end - 1]) number_end--;
    int number_start = number_end;
    for (int gap = 0; number_start > 0 && gap < 12; number_start--) gap = columns[number_start - 1] ? 0 : gap + 1;
    number_start += 12;
    ASSERT_GT(number_end - number_start, 30) << number_start << ".." << number_end;
    // Item 1 shows the same number there, and nothing of its label in the 20 pixels before it.
    std::vector<bool> long_columns = text_columns(page, 0, 1024, long_y0, long_y1);
    int label_there = 0, shown = 0;
    for (int x = number_start - 20; x < number_start; x++) label_there += long_columns[x];
    EXPECT_EQ(label_there, 0) << "before x " << number_start;
    for (int x = number_start; x < number_end; x++) shown += long_columns[x];
    EXPECT_GT(shown, (number_end - number_start) / 3);
}

// Demos with long names: their rows on the Playback page end at the rows' boxes, nothing of
// them on the page's right margin.
TEST(tools_zr_drive_text_fit, LongDemoNamesStayInTheirRows) {
    drive_run r;
    std::string long_name = "A" + std::string(150, 'W');
    ASSERT_TRUE(test_write_file(r.folder() + "demos/" + long_name + ".zrdemo", "ZR06"));
    ASSERT_TRUE(test_write_file(r.folder() + "demos/M\xc3\xbcller " + std::string(150, 'M') + ".zrdemo", "ZR06"));
    r.run({"--key", "down@8", "--key", "enter@16", "--shot", "40", "--quit", "48"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(page));
    // Rows 0 and 1 of the list (42 cells wide from x 8 to 1016) at y 159..183 and 183..207.
    EXPECT_GT(page.share(20, 162, 1010, 204, light), 0.1);
    EXPECT_EQ(page.share(1020, 160, 1024, 206, light), 0);
}

// On a 1280 x 1024 screen the disclaimer stands clear of the build stamp: no white of it over the
// stamp's grey box at the lower right.
TEST(tools_zr_drive_text_fit, DisclaimerClearsTheBuildStampAt1280x1024) {
    drive_run r;
    r.screen = "1280x1024x24";
    r.run({"--shot", "128", "--quit", "136"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot menu(r.file(1));
    ASSERT_TRUE(menu.pixels && menu.width == 1280 && menu.height == 1024);
    // The stamp's text, a 32nd of the view high, at the lower right: from its leftmost grey.
    int left = 1280;
    for (int x = 1279; x >= 600; x--)
        if (menu.share(x, 994, x + 1, 1022, stamp_grey) > 0) left = x;
    ASSERT_LT(left, 1000);
    ASSERT_GT(menu.share(left, 992, 1280, 1024, stamp_grey), 0.05);
    EXPECT_EQ(menu.share(left, 990, 1280, 1024, png_shot_white), 0);
    // The disclaimer is still there above it.
    EXPECT_GT(menu.share(200, 930, 1080, 990, png_shot_white), 0.03);
}
