// A track's "timing_gates" or "lines_novice" left empty in the home folder (a save cut short)
// stands in front of the track's own: it is said and passed over, and the race reads the file
// behind it; with nothing behind it the race is told the file was not read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/vfs.h"
#include "race/lines.h"
#include "race/timing.h"
#include "race/track.h"
#include "tests/race/timing_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A private home and game folder; the track "tracks/t".
struct shadow_home {
    temp_dir dir;
    std::string home, game;
    shadow_home() : home(dir.file("xdg/ZR Simulator/tracks/t/")), game(dir.file("game/tracks/t/")) {
        test_isolate_home(dir);
        vfs_shutdown();
        track_lists_create();
        track_name = "tracks/t";
        console_clear();
    }
    ~shadow_home() {
        fixture_free_gates();
        track_lists_free();
        track_name = nullptr;
        vfs_shutdown();
    }
};

bool console_has(const std::string &text) {
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_log.lines[i], text.c_str())) return true;
    return false;
}

const char GATES[] = "checkpoints:\n"
                     "15 [0 0 5] [1 0 0]\n15 [10 0 5] [1 0 0]\n15 [20 0 5] [1 0 0]\n"
                     "firstlap:\n0 1 2 \nnormallap:\n0 1 2 \n";
const char ROW[] = "1\n2 10 20 0 1000000 1000000 0 0 0\n[1 2 3] 4 0.5\n[2 2 3] 4 0.5\n";

}  // namespace

TEST(race_shadowed_files, AnEmptyHomeFileIsPassedOverForTheTracksOwn) {
    struct {
        const char *label;
        bool home_empty, stock;
        int checkpoints, rows_used;
        const char *warning;
    } cases[] = {
        {"empty in the home, the track's own behind it", true, true, 3, 1, "is empty: read '"},
        {"empty in the home, nothing behind it", true, false, 0, 0, "is empty: not read"},
        {"the track's own only", false, true, 3, 1, nullptr},
    };
    for (auto &c : cases) {
        shadow_home h;
        if (c.home_empty) {
            ASSERT_TRUE(test_write_file(h.home + "timing_gates", ""));
            ASSERT_TRUE(test_write_file(h.home + "lines_novice", ""));
        }
        if (c.stock) {
            ASSERT_TRUE(test_write_file(h.game + "timing_gates", GATES));
            ASSERT_TRUE(test_write_file(h.game + "lines_novice", std::string("ct03 6\n") + ROW + ROW));
        }
        track_read_timing_gates("@tracks/t/timing_gates");
        EXPECT_EQ(timing_gates.count, c.checkpoints) << c.label;
        EXPECT_EQ(line_store.row_count, c.checkpoints ? 6 : 0) << c.label;
        if (c.checkpoints) {
            EXPECT_EQ(autopilot_read_lines(0), 1) << c.label;
            EXPECT_EQ(line_row_used(0), c.rows_used) << c.label;
            EXPECT_EQ(line_row_used(1), c.rows_used) << c.label;
        }
        for (const char *file : {"timing_gates", "lines_novice"}) {
            if (!c.warning || (!c.checkpoints && strcmp(file, "lines_novice") == 0)) continue;
            std::string said = "Warning: '" + h.home + file + "' is empty";
            EXPECT_TRUE(console_has(said)) << c.label << ": " << file;
            EXPECT_TRUE(console_has(c.warning)) << c.label << ": " << file;
        }
        if (!c.warning) {
            EXPECT_FALSE(console_has("Warning")) << c.label;
        }
    }
}

// Lines read over the track's own when the gates came from elsewhere: an empty home lines file
// alone is said too, and the store stays empty.
TEST(race_shadowed_files, AnEmptyLinesFileAloneIsSaid) {
    shadow_home h;
    fixture_gates({{0, 0, 1, 0, 5}, {10, 0, 1, 0, 5}, {20, 0, 1, 0, 5}}, 3, {0, 1, 2, 0, 1, 2});
    ASSERT_TRUE(test_write_file(h.home + "lines_novice", ""));
    EXPECT_EQ(autopilot_read_lines(0), 0);
    EXPECT_TRUE(console_has("Warning: '" + h.home + "lines_novice' is empty: not read"));
    EXPECT_EQ(line_row_used(0), 0);
}
