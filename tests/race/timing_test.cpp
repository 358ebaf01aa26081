// The timing gates file: reading, its limits and warnings, writing back through a temporary
// file; the timed-segment count and the line store's rows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/vfs.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/statue.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tests/support/test_support.h"
#include "tests/terrain/memory_field.h"

namespace {

// A private home, the statue table, and the reader over a file of the given text.
struct timing_fixture {
    temp_dir home;
    timing_fixture() {
        test_isolate_home(home);
        vfs_shutdown();
        track_lists_create();
        console_clear();
    }
    ~timing_fixture() {
        track_lists_free();
        track_name = nullptr;
        vfs_shutdown();
    }
    void read(const std::string &text) {
        std::string path = home.file("gates");
        ASSERT_TRUE(test_write_file(path, text));
        // Statues are freed and the count zeroed before each read, so afterwards the count holds
        // only what this file's gates added; the off-terrain test compares it with the gate count.
        for (int i = 0; i < track_statues.count; i++) track_free_statue(i);
        track_statues.count = 0;
        // Read by the plain path of the file just written; the cases that use this never set
        // track_name.
        track_read_timing_gates(path.c_str());
    }
};

// Searches every one of the CONSOLE_LINES stored lines for the text anywhere inside, not only at
// the start.
bool console_has(const char *text) {
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_log.lines[i], text)) return true;
    return false;
}

int lap(int i) {
    // The lap list is read as plain ints; entries of 100000 and over mark a split, which the timed
    // counts leave out.
    return ((const int *)timing_gates.lap_list.items)[i];
}

std::string checkpoints(int n) {
    // Builds n checkpoint lines with the same leading 15 and direction [1 0 0], checkpoint i at x
    // = 10*i; for n = 2 the lines are '15 [0 0 5] [1 0 0]' and '15 [10 0 5] [1 0 0]'.
    std::string text = "checkpoints:\n";
    for (int i = 0; i < n; i++)
        text += "15 [" + std::to_string(i * 10) + " 0 5] [1 0 0]\n";
    return text;
}

// Builds n entries cycling first, first+1 and first+2, each followed by a space, with one newline
// at the end; entries(5) gives '0 1 2 0 1 \n', every value a valid index over three checkpoints.
std::string entries(int n, int first = 0) {
    std::string text;
    for (int i = 0; i < n; i++) text += std::to_string(first + i % 3) + " ";
    return text + "\n";
}

}  // namespace

TEST(race_timing, WriteReadWriteIsByteIdentical) {
    timing_fixture f;
    const std::string file =
        "startinggate:\n"
        "[10.000000 0.000000 20.000000] 1.500000\n"
        "[14.500000 0.250000 20.000000] -3.000000 arm.jm null arm.shp\n"
        "checkpoints:\n"
        "15.000000 [1.000000 2.000000 3.000000] [0.000000 0.000000 -1.000000]\n"
        "20.000000 [4.000000 5.000000 6.000000] [1.000000 0.000000 0.000000]\n"
        "15.000000 [7.000000 8.000000 9.000000] [0.000000 0.000000 1.000000]\n"
        "firstlap:\n"
        "1 2 100001 0 \n"
        "normallap:\n"
        "1 2 0 \n";
    ASSERT_TRUE(test_write_file(f.home.file("xdg/ZR Simulator/tracks/t/timing_gates"), file));
    vfs_shutdown();
    track_name = "tracks/t";
    track_read_timing_gates("@tracks/t/timing_gates");
    // Counts traced: two gate lines, three checkpoint lines, four first-lap entries of which
    // 100001 is not timed (so 3), and three normal-lap entries, all timed.
    ASSERT_EQ(race_state.gate_count, 2);
    EXPECT_EQ(timing_gates.count, 3);
    EXPECT_EQ(timing_gates.first_lap_length, 4);
    EXPECT_EQ(timing_gates.first_lap_timed, 3);
    EXPECT_EQ(timing_gates.lap_timed, 3);
    // The first gate line stops after its angle, so its names fall back to defaults.
    EXPECT_STREQ(starting_gates[0].model, "@startgate.jm");   // defaults
    EXPECT_EQ(starting_gates[1].texture, nullptr);            // "null" is none
    EXPECT_STREQ(starting_gates[1].shape, "arm.shp");
    ASSERT_EQ(track_statues.count, 2);
    // The arm statue stands 3 ft ahead of the gate point along its direction.
    const track_statue *arm = track_statue_at(starting_gates[0].statue);
    ASSERT_NE(arm, nullptr);
    // With angle 1.5 the offsets are 3*sin(1.5) ≈ 2.99 in x and 3*cos(1.5) ≈ 0.21 in z, so the
    // statue sits near (7.01, 19.79).
    EXPECT_NEAR(arm->x, 10 - 3 * sinf(1.5f), 1e-5);
    EXPECT_NEAR(arm->z, 20 - 3 * cosf(1.5f), 1e-5);
    EXPECT_EQ(track_statue_at(starting_gates[1].statue)->model, nullptr);
    // Accepted timing makes the empty store: 6 rows of cleared slots, 3 plan lists.
    ASSERT_EQ(line_store.row_count, 6);
    const line_slot *row = line_store_row(5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[44].point_count, 0);
    EXPECT_EQ(row[44].recorded_time_two, LINE_TIME_NONE);
    EXPECT_EQ(row[44].best_time, LINE_TIME_NONE);
    EXPECT_EQ(row[44].last_picked, 0);
    // Row 6 is one past the last, so the lookup gives null rather than a slot.
    EXPECT_EQ(line_store_row(6), nullptr);

    // Writing back returns 1 and must reproduce the input byte for byte, so every number in the
    // input is given in the six-decimal form the writer produces.
    ASSERT_EQ(track_write_timing_gates(), 1);
    EXPECT_EQ(test_read_file(f.home.file("xdg/ZR Simulator/tracks/t/timing_gates")), file);
    // The write goes through a temporary file; none may be left anywhere under the home
    // afterwards.
    EXPECT_EQ(test_temporaries(f.home.path), std::vector<std::string>{});
}

// Timing the race cannot accept (a lap list of two entries, no checkpoint at all) counts for
// nothing, but the file written back keeps it as read; the next accepted read forgets it.
TEST(race_timing, RefusedTimingIsWrittenBackAsRead) {
    timing_fixture f;
    const std::string files[] = {
        "startinggate:\n[10.000000 0.000000 20.000000] 1.500000\ncheckpoints:\n"
        "15.000000 [1.000000 2.000000 3.000000] [0.000000 0.000000 -1.000000]\n"
        "20.000000 [4.000000 5.000000 6.000000] [1.000000 0.000000 0.000000]\n"
        "firstlap:\n1 100000 \nnormallap:\n0 1 1 \n",
        "checkpoints:\nfirstlap:\n7 -2 \n",
    };
    std::string path = f.home.file("xdg/ZR Simulator/tracks/t/timing_gates");
    track_name = "tracks/t";
    for (const std::string &file : files) {
        ASSERT_TRUE(test_write_file(path, file));
        track_read_timing_gates("@tracks/t/timing_gates");
        EXPECT_EQ(timing_gates.count, 0);
        EXPECT_EQ(timing_gates.lap_list.count, 0);
        ASSERT_EQ(track_write_timing_gates(), 1);
        // The writer reproduces exactly the text that was read, including entries never clamped,
        // such as 7 and -2.
        EXPECT_EQ(test_read_file(path), file);
    }
    // An accepted read of three checkpoints replaces the kept text, so after timing_gates_clear
    // the writer has nothing left and produces an empty file.
    ASSERT_TRUE(test_write_file(path, checkpoints(3) + "firstlap:\n0 1 2 \nnormallap:\n0 1 2 \n"));
    track_read_timing_gates("@tracks/t/timing_gates");
    EXPECT_EQ(timing_gates.count, 3);
    timing_gates_clear();
    ASSERT_EQ(track_write_timing_gates(), 1);
    EXPECT_EQ(test_read_file(path), "");
}

TEST(race_timing, ReadingCases) {
    timing_fixture f;
    // Both lap words and their entries share one line here; the reader goes by words, not lines.
    const std::string laps3 = "firstlap: 0 1 2 normallap: 0 1 2\n";
    struct {
        const char *what;
        std::string text;
        int gates, checkpoints, first, normal;
        const char *warning;
    } cases[] = {
        {"no gate section", checkpoints(3) + laps3, 0, 3, 3, 3, nullptr},
        {"three entries each", "startinggate:\n[0 0 0] 0 null null null\n" + checkpoints(3) + laps3,
         1, 3, 3, 3, nullptr},
        {"two first-lap entries", checkpoints(3) + "firstlap: 0 1 normallap: 0 1 2\n", 0, 0, 0, 0,
         nullptr},
        {"two timed entries", checkpoints(3) + "firstlap: 0 100001 2 normallap: 0 1 2\n", 0, 0, 0,
         0, nullptr},
        {"checkpoints: with nothing after", "checkpoints:\n", 0, 0, 0, 0, nullptr},
        {"checkpoints: and laps only", "checkpoints:\n" + laps3, 0, 0, 0, 0, nullptr},
        {"rest of the gate word's line", "startinggate: [1 2 3] 0\n[0 0 0] 0 null null null\n" +
             checkpoints(3) + laps3, 1, 3, 3, 3, nullptr},
        {"short gate line", "startinggate:\n[0 0 0] 0 null null null\n[1 2] 3\n" + checkpoints(3) +
             laps3, 1, 0, 0, 0, nullptr},
        {"nan in a gate", "startinggate:\n[0 0 0] 0 null null null\n[nan 0 0] 0\n" +
             checkpoints(3) + laps3, 1, 0, 0, 0, nullptr},   // "nan" is no number: a short line
        {"1e39 in a gate", "startinggate:\n[0 0 0] 1e39 null null null\n" + checkpoints(3) + laps3,
         0, 0, 0, 0, "Warning: bad number in"},
        // The bad entry ends the checkpoints; the laps after it still read (clamped to one).
        {"1e39 in a checkpoint", "checkpoints:\n15 [0 0 0] [1 0 0]\n1e39 [0 0 0] [1 0 0]\n" + laps3,
         0, 1, 3, 3, "Warning: bad number in"},
        {"nan in a checkpoint", "checkpoints:\n15 [0 0 0] [1 0 0]\nnan [0 0 0] [1 0 0]\n" + laps3,
         0, 0, 0, 0, nullptr},
        {"161 gates", "startinggate:\n" + [] {
             std::string t;
             // Gate i sits at x = i, giving 161 distinct gate lines; only the first 160 are kept.
             for (int i = 0; i < 161; i++) t += "[" + std::to_string(i) + " 0 0] 0 null null null\n";
             return t;
         }() + checkpoints(3) + laps3, 160, 3, 3, 3, nullptr},
        {"200 + 200 entries", checkpoints(3) + "firstlap: " + entries(200) + "normallap: " +
             entries(200), 0, 3, 200, 56, "Warning: lap list too long in"},
    };
    // Each case starts on a cleared console, so a warning found belongs to that case; cases
    // without a warning do not check that none was printed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        console_clear();
        f.read(c.text);
        EXPECT_EQ(race_state.gate_count, c.gates);
        EXPECT_EQ(timing_gates.count, c.checkpoints);
        EXPECT_EQ(timing_gates.first_lap_length, c.first);
        // In the 200 + 200 case the normal lap keeps only 56, so the two lists together stop at
        // 256 entries.
        EXPECT_EQ(timing_gates.lap_length, c.normal);
        // Rows exist only when checkpoints were accepted; then they are the two lap lengths added,
        // which match the timed counts because no accepted case here has a split entry.
        EXPECT_EQ(line_store.row_count, c.checkpoints ? c.first + c.normal : 0);
        if (c.warning) { EXPECT_TRUE(console_has(c.warning)); }
    }
}

TEST(race_timing, AnglesAndLapEntriesAreKeptInRange) {
    timing_fixture f;
    // Angles 4 and -10 are out of range; the first-lap list has a split above the top index, a
    // negative entry and one past the end.
    f.read("startinggate:\n[0 0 0] 4 null null null\n[0 0 0] -10\n" + checkpoints(3) +
           "firstlap: 100005 -5 7 1 2\nnormallap: 0 1 2\n");
    ASSERT_EQ(race_state.gate_count, 2);
    // Angles are brought into range by whole turns: 4 - 2π ≈ -2.283 and -10 + 4π ≈ 2.566.
    EXPECT_NEAR(starting_gates[0].angle, 4 - 2 * M_PI, 1e-5);
    EXPECT_NEAR(starting_gates[1].angle, -10 + 4 * M_PI, 1e-5);
    ASSERT_EQ(timing_gates.first_lap_length, 5);
    // With three checkpoints the top index is 2: 100005 keeps its split mark and clamps to 100002,
    // -5 clamps to 0 and 7 to 2.
    EXPECT_EQ(lap(0), 100002);
    EXPECT_EQ(lap(1), 0);
    EXPECT_EQ(lap(2), 2);
    EXPECT_EQ(timing_gates.first_lap_timed, 4);

    // 300 checkpoints: the first 256 are taken; the 257th is no lap word, so no timing.
    f.read(checkpoints(300) + "firstlap: 0 1 2 normallap: 0 1 2\n");
    // Checkpoint 255 lies at x = 2550, as checkpoints() places it, and stays stored even though
    // the refused timing leaves the count at 0.
    EXPECT_EQ(timing_gates.checkpoints[255].a[0], 2550.0f);
    EXPECT_EQ(timing_gates.count, 0);
}

// On ground 512 ft across, gates and checkpoints beyond it and a margin of 512 ft are refused
// with a warning: such a gate is left out, such a checkpoint ends the list as a bad number does.
TEST(race_timing, GatesAndCheckpointsOffTheTerrainAreRefused) {
    timing_fixture f;
    memory_field ground(33, 16, [](int, int) { return 0.0f; });
    ground->extent = 512;
    // The current terrain is swapped for the test field and put back at the end, so positions are
    // checked against the 512 ft ground.
    terrain_field *own = terrain_current;
    terrain_current = ground.get();
    const std::string laps3 = "firstlap: 0 1 2 normallap: 0 1 2\n", course = checkpoints(3) + laps3;
    auto gates = [](std::initializer_list<const char *> at) {
        std::string text = "startinggate:\n";
        for (const char *p : at) text += std::string(p) + " 0 null null null\n";
        return text;
    };
    const char *gate_off = "Warning: starting gate off the terrain in";
    struct {
        const char *what;
        std::string text;
        int gates, checkpoints;
        const char *warning;
    } cases[] = {
        {"gates within the margin", gates({"[-512 0 1024]", "[1000 0 -500]"}) + course, 2, 3, nullptr},
        {"a gate at 1e9", gates({"[10 0 10]", "[1e9 0 1e9]", "[14 0 10]"}) + course, 2, 3, gate_off},
        {"a gate at 1e30", gates({"[1e30 0 1e30]"}) + course, 0, 3, gate_off},
        {"a gate just past the margin", gates({"[10 0 1025]"}) + course, 0, 3, gate_off},
        {"a checkpoint at -1e9", "checkpoints:\n15 [0 0 0] [1 0 0]\n15 [-1e9 0 0] [1 0 0]\n" + laps3, 0, 1,
         "Warning: checkpoint off the terrain in"},
    };
    // The margin cases bracket the limit: -512 and 1024 lie exactly on it and are kept, while 1025
    // lies one foot past and is refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        console_clear();
        f.read(c.text);
        EXPECT_EQ(race_state.gate_count, c.gates);
        EXPECT_EQ(timing_gates.count, c.checkpoints);
        // Each accepted gate adds exactly one statue, so a refused gate must add none.
        EXPECT_EQ(track_statues.count, c.gates);
        for (int g = 0; g < race_state.gate_count; g++) {
            EXPECT_TRUE(terrain_near(ground.get(), starting_gates[g].position[0], starting_gates[g].position[2])) << g;
        }
        if (c.warning)
            EXPECT_TRUE(console_has(c.warning));
        else
            EXPECT_FALSE(console_has("Warning"));
    }
    terrain_current = own;
}

// The stock hillside's shape: 12 checkpoints with a split on the climb that ends no segment.
TEST(race_timing, TimedPointsAndSegmentRows) {
    timing_fixture f;
    f.read(checkpoints(12) +
           "firstlap: 1 2 3 100004 5 6 7 8 9 10 11 0\nnormallap: 1 2 3 100004 5 6 7 8 9 10 11 0\n");
    ASSERT_EQ(timing_gates.count, 12);
    ASSERT_EQ(line_store.row_count, 22);
    struct {
        int n, timed;
    } counts[] = {{-3, 0}, {0, 0}, {3, 3}, {4, 3}, {5, 4}, {12, 11}, {13, 12}, {16, 14},
                  {24, 22}, {36, 33}};
    // Counts of points passed map to timed points with the split, fourth in each lap, left out: 5
    // gives 4, a full first lap of 12 gives 11, and 16 (12 plus 1, 2, 3 and the split) gives 14;
    // negative counts give 0.
    for (const auto &c : counts) EXPECT_EQ(rider_count_timed_points(c.n), c.timed) << c.n;
    struct {
        int segment, row;
    } rows[] = {{-1, 0}, {0, 0}, {10, 10}, {11, 11}, {21, 21}, {22, 11}, {32, 21}, {33, 11}};
    // Segments 0 to 21 map to their own rows; past that the normal lap's rows 11 to 21 repeat, so
    // 22 goes to 11, 32 to 21 and 33 back to 11.
    for (const auto &r : rows) EXPECT_EQ(line_store_row_of_segment(r.segment), r.row) << r.segment;
    // Every timing index over two laps lands on an existing row.
    for (int n = 0; n < 48; n++)
        EXPECT_NE(line_store_row(line_store_row_of_segment(rider_count_timed_points(n))), nullptr);
    EXPECT_EQ(timing_lap_position(11), 11);
    EXPECT_EQ(timing_lap_position(12), 12);
    // 24, the end of the second lap, gives 12, as the end of the first lap does.
    EXPECT_EQ(timing_lap_position(24), 12);
}

TEST(race_timing, FailedWriteKeepsTheOldFile) {
    timing_fixture f;
    std::string folder = f.home.file("xdg/ZR Simulator/tracks/t");
    std::string old = "checkpoints:\n15 [0 0 0] [1 0 0]\n";
    ASSERT_TRUE(test_write_file(folder + "/timing_gates", old));
    vfs_shutdown();
    track_name = "tracks/t";
    // Read from the fixture's own file, so the track's old timing_gates is untouched by the read.
    f.read("startinggate:\n[0 0 0] 0\n");
    console_clear();
    // Makes the next open fail with EACCES, which the message below reports as 'permission
    // denied'.
    path_fail_errno = EACCES;
    path_fail_step = PATH_STEP_OPEN;   // the temporary can't be made
    EXPECT_EQ(track_write_timing_gates(), 0);
    EXPECT_TRUE(console_has("Can't open 'timing_gates' (create failed: permission denied)"));
    // The failed write leaves the old file whole and no temporary in its folder.
    EXPECT_EQ(test_read_file(folder + "/timing_gates"), old);
    EXPECT_EQ(test_temporaries(folder), std::vector<std::string>{});
}
