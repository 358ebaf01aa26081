// The start-up lists: demo files with their display names, and points series with their
// standings and ranking, hostile series files and the stock sample series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/mem.h"
#include "core/startup_lists.h"
#include "core/vfs.h"
#include "race/catalogue.h"
#include "race/series.h"
#include "tests/support/test_support.h"

// Writes the bytes under t's "game/" folder. ASSERT_TRUE inside a void helper stops only this
// helper when a write fails, and the calling test goes on.
static void lists_game_file(const temp_dir &t, const std::string &name, const std::string &bytes) {
    ASSERT_TRUE(test_write_file(t.file("game/" + name), bytes));
}

// True when any slot of console_log.lines holds the text anywhere inside it, found with strstr;
// every slot is searched, whatever console_log.head says.
static bool console_holds(const std::string &text) {
    for (const auto &line : console_log.lines)
        if (strstr(line, text.c_str())) return true;
    return false;
}

// Of the 24 files written, 22 are listed: every ".zrdemo" under demos/, subfolders included, while
// notes.txt and other/c.zrdemo are left out. The order puts "demos/a" first, "demos/many/r100"
// second and "demos/old/b.old" last. Names drop the folder and only the final ".zrdemo", so
// "b.old" keeps its inner dot.
TEST(core_startup_lists, DemoFilesAndTheirNames) {
    temp_dir t;
    test_isolate_home(t);
    lists_game_file(t, "demos/a.zrdemo", "");
    lists_game_file(t, "demos/old/b.old.zrdemo", "");
    lists_game_file(t, "demos/notes.txt", "");
    lists_game_file(t, "other/c.zrdemo", "");
    for (int i = 0; i < 20; i++) lists_game_file(t, "demos/many/r" + std::to_string(100 + i) + ".zrdemo", "");
    // Drops any index left by earlier tests, so the list comes from one that holds the files just
    // written.
    vfs_shutdown();
    demo_list_build();
    ASSERT_EQ(demo_list.count, 22);
    EXPECT_STREQ(demo_list.paths[0], "demos/a.zrdemo");
    EXPECT_STREQ(demo_list.names[0], "a");
    EXPECT_STREQ(demo_list.paths[21], "demos/old/b.old.zrdemo");
    EXPECT_STREQ(demo_list.names[21], "b.old");
    EXPECT_STREQ(demo_list.names[1], "r100");
    // A path with no ".zrdemo" ending keeps its whole last part. The name comes back allocated and
    // goes back with mem_free.
    char *name = demo_display_name("demos/plain");
    EXPECT_STREQ(name, "plain");
    mem_free(name);
    // Freeing leaves the list empty with null paths, the state checked next.
    demo_list_free();
    EXPECT_EQ(demo_list.count, 0);
    EXPECT_EQ(demo_list.paths, nullptr);
    vfs_shutdown();
}

// 40 points (10, 6 and 4 for the first three places), and the second list (ranked when its
// first value is not 0).
static std::string points_lines(int ranked) {
    // Line one gives the 40 points by place, each followed by a blank: "10 6 4 0 ... 0 ". Line two
    // is the ranking list: the ranked value first, then 39 zeros, so points_lines(1) ends "1 0 0
    // ... 0\n".
    static const int TOP[3] = {10, 6, 4};
    std::string out;
    for (int i = 0; i < 40; i++) out += std::to_string(i < 3 ? TOP[i] : 0) + " ";
    out += "\n" + std::to_string(ranked);
    for (int i = 1; i < 40; i++) out += " 0";
    return out + "\n";
}

// A series on the fixture tracks "tracks/one" and "tracks/two".
static std::string series_text(int entrants, const std::vector<std::string> &events) {
    std::string out = "\"Test Cup\" " + std::to_string(entrants) + " Expert\n";
    for (int i = 0; i < entrants; i++) out += std::to_string(i + 10) + " ";
    out += "\n" + std::to_string(events.size()) + "\n";
    for (const std::string &e : events) out += e;
    return out;
}

static std::string event(const char *name, const char *track, int ranked = 1) {
    // An event is its name, track and two numbers, where 3 comes back as laps, followed by the two
    // lists from points_lines.
    return std::string(name) + " " + track + " 0 3\n" + points_lines(ranked);
}

// Two track folders, each marked by an empty terrain.hf; the events on tracks/two read back with
// track 1.
static void lists_tracks(const temp_dir &t) {
    test_isolate_home(t);
    lists_game_file(t, "tracks/one/terrain.hf", "");
    lists_game_file(t, "tracks/two/terrain.hf", "");
}

TEST(core_startup_lists, SeriesStandingsAndRanking) {
    temp_dir t;
    lists_tracks(t);
    // Two entrants and the player; points 10, 6, 4 for the first three places.
    lists_game_file(t, "series/cup.series",
                    series_text(2, {event("\"Round 1\"", "tracks/one"),
                                    event("R2", "\"tracks/two\""),
                                    event("R3", "tracks/one"), event("R4", "tracks/two")}));
    // Three complete lines, the fourth cut short (said, as it is not kept).
    lists_game_file(t, "series/cup.series_standings", "1 2 3\n3 1 2\n2 3 1\n1 2");
    lists_game_file(t, "series/big.series", series_text(159, {event("Only", "tracks/one")}));
    // An event on a track that is not installed is kept, and said: the series stops before it.
    lists_game_file(t, "series/missing.series",
                    series_text(1, {event("A", "tracks/one"), event("B", "tracks/gone"),
                                    event("C", "tracks/two")}));
    vfs_shutdown();
    // Scanned before the series are read, since each event's track folder comes back as a
    // catalogue number, or -1 where it is not installed.
    ASSERT_EQ(track_scan_catalogue(), 1);
    console_clear();
    series_read_all();
    // The three series come back in file-name order (big, cup, missing), and none is chosen yet.
    ASSERT_EQ(series_list.count, 3);
    EXPECT_EQ(series_list.current, -1);
    EXPECT_EQ(series_list.current_event, -1);
    const series_record *big = &series_list.items[0], *cup = &series_list.items[1],
                        *missing = &series_list.items[2];
    EXPECT_EQ(big->entrant_count, 159);
    EXPECT_EQ(big->entrant_numbers[158], 168);
    EXPECT_EQ(missing->event_count, 3);
    EXPECT_EQ(missing->events[1].track, -1);
    EXPECT_STREQ(missing->events[1].track_folder, "tracks/gone");
    EXPECT_EQ(missing->events[2].track, 1);
    EXPECT_TRUE(console_holds("Warning: line 7 in '@series/missing.series': track 'tracks/gone' is not installed; "
                              "event 2 can't be raced"));

    EXPECT_STREQ(cup->name, "Test Cup");
    EXPECT_STREQ(cup->standings_file, "@series/cup.series_standings");
    EXPECT_EQ(cup->robot_skill, 2);
    ASSERT_EQ(cup->event_count, 4);
    EXPECT_STREQ(cup->events[0].name, "Round 1");
    EXPECT_EQ(cup->events[1].track, 1);
    EXPECT_EQ(cup->events[1].laps, 3);
    // The standings hold three whole lines, one per finished event. The cut fourth line is
    // dropped, so 3 events count as completed.
    EXPECT_EQ(cup->completed, 3);
    EXPECT_EQ(cup->events[1].places[2], 1);
    // Every event is ranked, so each ranking counts that event's points alone: 10 6 4, then
    // 4 10 6, then 6 4 10 (running totals would give 14 16 10, then a three-way tie at 20).
    int ranks[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    // ranks[r] is the position of racer r. In event 1, points 4 10 6 put racer 0 third (2), racer
    // 1 first (0) and racer 2 second (1).
    for (int e = 0; e < 3; e++)
        for (int r = 0; r < 3; r++) EXPECT_EQ(cup->events[e].ranks[r], ranks[e][r]) << e << r;
    EXPECT_TRUE(console_holds("Warning: bad line 4 in '@series/cup.series_standings'; the rest is ignored"));
    series_free_all();
    EXPECT_EQ(series_list.count, 0);
    vfs_shutdown();
}

// Series files that do not read whole: a head that does not read leaves the series out; an event
// that does not read ends the list there (nothing after it can be trusted to begin a record), and
// one on a track that is not installed is kept; each is said with its line, and the series
// stops before the first event that can't be raced, never claiming to be over.
TEST(core_startup_lists, HostileSeriesFilesAreSkippedOrCut) {
    temp_dir t;
    lists_tracks(t);
    std::string one = event("E1", "tracks/one");
    std::string two = series_text(2, {one, event("E2", "tracks/two")});
    std::string short_points = "E1 tracks/one 0 3\n";
    for (int i = 0; i < 39; i++) short_points += "5 ";
    short_points += "\n" + points_lines(0).substr(points_lines(0).find('\n') + 1);
    // kept is series_read_file's result; events and listed are the counts read and stated;
    // completed comes from the standings file.
    struct {
        const char *file;
        std::string series, standings;
        int kept, events, listed, completed;
        const char *warning;
        int blocked_at;       // the first event that can't be raced (events when none)
        std::string why;      // and why
    } cases[] = {
        {"n160", series_text(160, {one}), "", 0, 0, 0, 0,
         "bad series file 'series/n160.series' (line 1); the series is left out", 0, ""},
        {"nneg", "\"X\" -5 Novice\n1\n" + one, "", 0, 0, 0, 0, "bad series file 'series/nneg.series' (line 1)", 0, ""},
        {"mneg", "\"X\" 0 Novice\n-1\n" + one, "", 0, 0, 0, 0, "bad series file 'series/mneg.series' (line 2)", 0, ""},
        {"mbig", "\"X\" 0 Novice\n2147483647\n" + one, "", 0, 0, 0, 0, "bad series file 'series/mbig.series' (line 2)",
         0, ""},
        {"mword", "\"X\" 0 Novice\nmany\n" + one, "", 0, 0, 0, 0, "bad series file 'series/mword.series' (line 2)", 0,
         ""},
        {"none", series_text(0, {}), "", 0, 0, 0, 0, "bad series file 'series/none.series' (line 3)", 0, ""},
        {"entrantword", "\"X\" 2 Novice\n3 x\n1\n" + one, "", 0, 0, 0, 0,
         "bad series file 'series/entrantword.series' (line 2)", 0, ""},
        {"noname", "", "", 0, 0, 0, 0, "bad series file 'series/noname.series' (it ends early); the series is left out",
         0, ""},
        {"unclosed", "\"Never ends", "", 0, 0, 0, 0, "bad series file 'series/unclosed.series' (line 1)", 0, ""},
        {"cut", two.substr(0, two.size() - 30), "", 1, 1, 2, 0,
         "bad line 7 in '@series/cut.series'; the rest is ignored", 1, "bad line 7 in '@series/cut.series'"},
        {"pointword", series_text(0, {one, "E2 tracks/two 0 3 25 x\n"}), "", 1, 1, 2, 0,
         "bad line 7 in '@series/pointword.series'; the rest is ignored", 1, "bad line 7 in '@series/pointword.series'"},
        {"shortlists", series_text(0, {short_points, event("E2", "tracks/two"), event("E3", "tracks/one")}), "", 1, 0,
         3, 0, "bad line 4 in '@series/shortlists.series'; the rest is ignored", 0,
         "bad line 4 in '@series/shortlists.series'"},
        {"early", series_text(0, {one}).replace(series_text(0, {one}).find("\n1\n"), 3, "\n3\n"), "", 1, 1, 3, 0,
         "'@series/early.series' ends after 1 of its 3 events", 1, "'@series/early.series' ends before it"},
        {"gone", series_text(1, {one, event("E2", "tracks/gone"), event("E3", "tracks/two")}), "1 2\n", 1, 3, 3, 1,
         "line 7 in '@series/gone.series': track 'tracks/gone' is not installed; event 2 can't be raced", 1,
         "its track 'tracks/gone' is not installed"},
        {"junk", two + "E3 tracks/one\n", "", 1, 2, 2, 0, "bad line 10 in '@series/junk.series'; the rest is ignored", 2,
         ""},
        {"place0", two, "1 2 3\n0 1 2\n", 1, 2, 2, 1, "bad line 2 in '@series/place0.series_standings'; the rest is ignored",
         2, ""},
        {"place500", two, "500 1 2\n", 1, 2, 2, 0, "bad line 1 in", 2, ""},
        {"placeneg", two, "1 2 3\n-3 1 2\n", 1, 2, 2, 1, "bad line 2 in", 2, ""},
        {"placeword", two, "1 two 3\n", 1, 2, 2, 0, "bad line 1 in", 2, ""},
        {"whole", two, "1 2 3\n", 1, 2, 2, 1, nullptr, 2, ""},
    };
    // Every file is written before the one vfs_shutdown below, so any index made afterwards holds
    // them all.
    for (auto &c : cases) {
        std::string file = std::string("series/") + c.file + ".series";
        lists_game_file(t, file, c.series);
        if (!c.standings.empty()) lists_game_file(t, file + "_standings", c.standings);
    }
    vfs_shutdown();
    ASSERT_EQ(track_scan_catalogue(), 1);
    for (auto &c : cases) {
        SCOPED_TRACE(c.file);
        console_clear();
        series_record r;
        std::string file = std::string("series/") + c.file + ".series";
        // The name is given without '@'. Warnings about events and standings show it as
        // '@series/...', while a bad head is said with the name as given.
        int kept = series_read_file(file.c_str(), &r);
        EXPECT_EQ(kept, c.kept);
        if (kept) {
            EXPECT_EQ(r.event_count, c.events);
            EXPECT_EQ(r.events_listed, c.listed);
            EXPECT_EQ(r.completed, c.completed);
            int at = 0;
            std::string why;
            // Sets completed to each value from 0 to event_count and stops at the first non-empty
            // reason series_next_blocked gives. When none is blocked the loop ends at event_count
            // + 1, which min brings back to event_count. For "gone", 0 gives "" and 1 gives the
            // missing track, so at is 1.
            for (; at <= r.event_count; at++) {
                r.completed = at;
                if (!(why = series_next_blocked(&r)).empty()) break;
            }
            EXPECT_EQ(std::min(at, r.event_count), c.blocked_at);
            EXPECT_EQ(why, c.why);
            // r is a local record outside series_list, so series_free_all does not reach it; its
            // allocations are freed here.
            mem_free(r.standings_file);
            mem_free(r.events);
        }
        if (c.warning) {
            // On a miss, the first console line is printed to show what was said instead.
            EXPECT_TRUE(console_holds(std::string("Warning: ") + c.warning)) << console_log.lines[0];
        } else {
            EXPECT_FALSE(console_holds("Warning"));
        }
    }
    vfs_shutdown();
}

TEST(core_startup_lists, StockSampleSeriesReadsWhole) {
    temp_dir t;
    test_isolate_home(t);
    // ZR_HOME points at the game folder beside the test binary, so the tracks and the sample
    // series found there are what is read.
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_shutdown();
    ASSERT_EQ(track_scan_catalogue(), 1);
    console_clear();
    series_read_all();
    ASSERT_EQ(series_list.count, 1);
    const series_record &s = series_list.items[0];
    EXPECT_STREQ(s.name, "Sample Series");
    EXPECT_EQ(s.entrant_count, 19);
    EXPECT_EQ(s.robot_skill, 1);
    EXPECT_EQ(s.event_count, 4);
    EXPECT_EQ(s.completed, 0);
    for (int e = 0; e < s.event_count; e++) {
        // Places score 25 down to 1 at index 19; from index 20 on they score 0.
        EXPECT_EQ(s.events[e].points[0], 25) << e;
        EXPECT_EQ(s.events[e].points[19], 1) << e;
        EXPECT_EQ(s.events[e].points[20], 0) << e;
        // Two rounds of two motos: the second moto closes the round with the round's points.
        EXPECT_EQ(s.events[e].ranking[0], e % 2 ? 25 : 0) << e;
        EXPECT_EQ(s.events[e].ranking[19], e % 2 ? 1 : 0) << e;
    }
    EXPECT_STREQ(s.events[0].name, "Round 1 Moto 1");
    EXPECT_STREQ(s.events[3].name, "Round 2 Moto 2");
    EXPECT_NE(s.events[0].track, s.events[2].track);
    // Entrant numbers are 19 distinct values from 20 to 99.
    for (int i = 0; i < 19; i++) {
        EXPECT_GE(s.entrant_numbers[i], 20) << i;
        EXPECT_LE(s.entrant_numbers[i], 99) << i;
        for (int j = 0; j < i; j++) EXPECT_NE(s.entrant_numbers[i], s.entrant_numbers[j]);
    }
    EXPECT_FALSE(console_holds("Warning"));
    series_free_all();
    track_catalogue_free();
    vfs_shutdown();
}
