// Files read only in part: where each reader says it stopped, and learned lines and a series'
// standings damaged in the home folder, read, then saved: what was not read stays byte for
// byte (in "<file>.damaged", or in the stock file the save only shadows) and the log says so;
// the damaged file stays in use until a whole new one replaces it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/partial_read.h"
#include "core/settings.h"
#include "core/step_hook.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "race/catalogue.h"
#include "race/lines.h"
#include "race/objects.h"
#include "race/series.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/journal.h"
#include "tests/race/timing_fixture.h"
#include "tests/support/test_support.h"

namespace {

int console_lines_holding(const std::string &text) {
    int n = 0;
    for (const auto &line : console_log.lines) n += strstr(line, text.c_str()) != nullptr;
    return n;
}

// A row of one slot of two points, and a slot line damaged by a letter O in place of a 0.
const std::string LINE_ROW = "1\n2 10 20 0 1000000 1000000 0 0 0\n[1 2 3] 4 0.5\n[2 2 3] 4 0.5\n";
const std::string LINE_ROW_DAMAGED = "1\n2 10 20 0 1000000 1000000 0 0 0\n[1 2 3] 4 0.5\n[2 2 3] 4 O.5\n";

// The store of 3 first-lap and 3 normal-lap rows the line files above fit.
void lines_gates() {
    fixture_gates({{0, 0, 1, 0, 5}, {10, 0, 1, 0, 5}, {20, 0, 1, 0, 5}}, 3, {0, 1, 2, 0, 1, 2});
}

// "Test Cup" on "tracks/one": entrants 20, 21, 22 and the player, three events.
std::string cup_series() {
    std::string points;
    for (int i = 0; i < 40; i++) points += std::to_string(i < 4 ? 10 - 2 * i : 0) + " ";
    points += "\n0";
    for (int i = 1; i < 40; i++) points += " 0";
    points += "\n";
    std::string out = "\"Test Cup\" 3 Amateur\n20 21 22\n3\n";
    for (const char *name : {"R1", "R2", "R3"}) out += std::string(name) + " tracks/one 0 3\n" + points;
    return out;
}

struct damaged_writer {
    const char *what;
    const char *file;   // under the home or game folder
    std::string damaged;
    int line;           // where reading stops
    std::function<void()> read, write;
    std::string written_start;   // the new file begins so
};

// The learned lines and a series' standings, each damaged at a known line: read() reads them as
// the game does and checks what the player's own file holds, write() saves them.
std::vector<damaged_writer> damaged_writers() {
    const std::string lines_damaged = "ct03 6\n" + LINE_ROW + LINE_ROW_DAMAGED + LINE_ROW + LINE_ROW;
    return {
        {"learned lines", "tracks/t/lines_novice", lines_damaged, 9,
         [] {
             lines_gates();
             track_name = "tracks/t";
             ASSERT_EQ(autopilot_read_lines(0), 1);
             EXPECT_EQ(line_row_used(0), 1);
             EXPECT_EQ(line_row_used(2), 0);
         },
         [] {
             game_settings.autopilot_learning = 1;
             autopilot_write_lines(0);
             game_settings.autopilot_learning = 0;
         },
         "ct03 6\n1\n2 "},
        {"standings", "series/cup.series_standings", "1 2 3 4\n2 1 O 3\n3 4 1 2\n", 2,
         [] {
             ASSERT_EQ(track_scan_catalogue(), 1);
             series_read_all();
             ASSERT_EQ(series_list.count, 1);
             EXPECT_EQ(series_list.items[0].completed, 1);
         },
         [] { series_write_standings(&series_list.items[0]); }, "1 2 3 4 \n"},
    };
}

}  // namespace

// Each reader with a file that goes wrong at a known line: the line it names (0: read whole).
TEST(race_partial_files, ReadersSayWhereTheyStopped) {
    temp_dir t;
    test_isolate_home(t);
    vfs_shutdown();
    track_lists_create();
    const std::string checkpoint = "15.0 [10.0 1.0 8.0] [1.0 0.0 0.0]\n";
    const std::string laps = "firstlap:\n0 0 0\nnormallap:\n0 0 0\n";
    struct {
        const char *kind;   // "timing", "statues", "billboards", "lines"
        std::string text;
        int line;
    } cases[] = {
        {"timing", "checkpoints:\n" + checkpoint + checkpoint + laps, 0},
        {"timing", "checkpoints:\n" + checkpoint + "15.0 [10.0 1.O 8.0] [1.0 0.0 0.0]\n" + checkpoint + laps, 3},
        {"timing", "checkpoints:\n" + checkpoint + "O5.0 [10.0 1.0 8.0] [1.0 0.0 0.0]\n" + laps, 3},
        {"timing", "checkpoints:\n" + checkpoint + "15.0 [nan 1.0 8.0] [1.0 0.0 0.0]\n" + laps, 3},
        {"timing", "startinggate:\n[1 0 1] 0\n[1 0 O] 0\ncheckpoints:\n" + checkpoint + laps, 3},
        {"timing", "startinggate:\n[1 0 1] 0\n\n[1 0 2] 0\ncheckpoints:\n" + checkpoint + laps, 4},
        {"timing", "checkpoints:\n" + checkpoint + "firstlap:\n0 0 0\nnormalap:\n0 0 0\n", 5},
        {"timing", "checkpoints:\n" + checkpoint + laps + "junk\n", 7},
        {"timing", "checkpoints:\n" + checkpoint + "firstlap:\n0 0 0\nnormallap:\n0 O 0\n", 6},
        {"timing", "gates:\n" + checkpoint, 1},
        {"timing", "", 0},
        {"statues", "[1 0 1] 0 @a.jm null null\n\n[1 0 2] 0 @b.jm null null\n", 0},
        {"statues", "[1 0 1] 0 @a.jm null null\n[1 0 2] 0 @b.jm null null\n[1 0 3] O @c.jm null null\n"
                    "[1 0 4] 0 @d.jm null null\n", 3},
        {"statues", "[1 0 1] 0 @a.jm null null\n[1 0 nan] 0 @b.jm null null\n[1 0 3] 0 @c.jm null null\n", 2},
        {"statues", "[1 0 1] 0 @a.jm null null\n[1 0 2] 0 @b.jm null", 2},
        {"billboards", "[1 0 1] 2 1 @b.png\n[1 0 1] 2 x @b.png\n", 2},
        {"lines", "ct03 6\n" + LINE_ROW + LINE_ROW + LINE_ROW, 0},
        // A slot of several lines names the line where reading stopped, the last one with data
        // when the file ends inside the slot.
        {"lines", "ct03 6\n" + LINE_ROW + LINE_ROW_DAMAGED + LINE_ROW, 9},
        {"lines", "ct03 6\n" + LINE_ROW + "1\n2 10 20 0 1000000 1000000 0 0 0\n[1 2 3] 4 0.5\n\n", 8},
        {"lines", "ct03 6\n" + LINE_ROW + "x\n" + LINE_ROW, 6},
        {"lines", "ct03 5\n" + LINE_ROW, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.text);
        std::string path = t.file(std::string("in_") + c.kind);
        ASSERT_TRUE(test_write_file(path, c.text));
        console_clear();
        if (strcmp(c.kind, "timing") == 0) {
            track_read_timing_gates(path.c_str());
        } else {
            if (strcmp(c.kind, "lines") == 0) lines_gates();
            file_stream *s = stream_open(path.c_str(), "rb");
            ASSERT_NE(s, nullptr);
            if (strcmp(c.kind, "statues") == 0) track_read_statues(s, path.c_str());
            if (strcmp(c.kind, "billboards") == 0) track_read_billboards(s, path.c_str());
            if (strcmp(c.kind, "lines") == 0) lines_read(s, path.c_str());
            stream_close(s);
        }
        EXPECT_EQ(partial_read_line(path.c_str()), c.line);
        // An empty file is said as such (it shadows nothing here), never as a bad line.
        if (c.line == 0) {
            EXPECT_EQ(console_lines_holding("Warning"), c.text.empty() ? 1 : 0);
            EXPECT_EQ(console_lines_holding("bad line"), 0);
        }
    }
    // The stop itself is said with its line.
    console_clear();
    std::string path = t.file("in_statues");
    test_write_file(path, "[1 0 1] 0 @a.jm null null\n[1 0 2] 0 @b.jm null null\n\n[1 0 3] O @c.jm null null\n");
    file_stream *s = stream_open(path.c_str(), "rb");
    EXPECT_EQ(track_read_statues(s, path.c_str()), 2);
    stream_close(s);
    EXPECT_EQ(console_lines_holding("Warning: bad line 4 in '" + path + "'; the rest is ignored"), 1);
    fixture_free_gates();
    track_lists_free();
    vfs_shutdown();
}

// A damaged file read, then saved by its writer: with the file in the home folder the whole of
// it is kept as "<file>.damaged" (a second one beside an old one), the new file takes its
// place and the log names both; with the damaged file in the game folder the save goes to the
// home folder and the stock file stays as it was. A second save sets nothing aside.
TEST(race_partial_files, SavesKeepWhatWasNotRead) {
    for (const damaged_writer &w : damaged_writers()) {
        for (const char *where : {"home", "home, with an old .damaged", "game"}) {
            SCOPED_TRACE(std::string(w.what) + " in the " + where);
            temp_dir t;
            test_isolate_home(t);
            std::string home = t.file("xdg/ZR Simulator/"), game = t.file("game/");
            bool in_home = strncmp(where, "home", 4) == 0;
            std::string file = (in_home ? home : game) + w.file;
            ASSERT_TRUE(test_write_file(game + "tracks/one/terrain.hf", ""));
            ASSERT_TRUE(test_write_file(game + "series/cup.series", cup_series()));
            ASSERT_TRUE(test_write_file(file, w.damaged));
            std::string aside = file + ".damaged";
            if (strstr(where, "old")) {
                ASSERT_TRUE(test_write_file(aside, "an older one\n"));
                aside += ".2";
            }
            vfs_shutdown();
            console_clear();
            w.read();
            const std::string name = std::string("@") + w.file;
            EXPECT_EQ(console_lines_holding("Warning: bad line " + std::to_string(w.line) + " in '" + name +
                                            "'; the rest is ignored"),
                      1);
            w.write();
            std::string saved = home + w.file;
            EXPECT_EQ(test_read_file(saved).rfind(w.written_start, 0), 0u) << test_read_file(saved);
            if (in_home) {
                EXPECT_EQ(test_read_file(aside), w.damaged);
                EXPECT_EQ(console_lines_holding("Warning: '" + file + "' did not read whole; kept as '" + aside + "'"),
                          1);
            } else {
                EXPECT_EQ(test_read_file(file), w.damaged);
                EXPECT_FALSE(test_file_exists(saved + ".damaged"));
                EXPECT_EQ(console_lines_holding("did not read whole"), 0);
            }
            if (strstr(where, "old")) {
                EXPECT_EQ(test_read_file(file + ".damaged"), "an older one\n");
            }
            // The file now reads whole: the next save writes it over as any other.
            std::string first = test_read_file(saved);
            console_clear();
            w.write();
            EXPECT_EQ(test_read_file(saved), first);
            EXPECT_EQ(console_lines_holding("Warning"), 0);
            EXPECT_FALSE(test_file_exists(file + (strstr(where, "old") ? ".damaged.3" : ".damaged.2")));
            series_free_all();
            track_catalogue_free();
            fixture_free_gates();
            track_name = nullptr;
            vfs_shutdown();
        }
    }
}

// A series file or a series' standings in the home folder that are there but can't be read (a file
// of another user with mode 000, made so by the read hook since tests may run as root) are said
// with their cause, never passed over as missing; the standings are never written over (the save
// says why), and once they read again they are read and saved as ever.
TEST(race_partial_files, FilesThatCantBeReadAreSaidAndNeverWrittenOver) {
    temp_dir t;
    test_isolate_home(t);
    std::string home = t.file("xdg/ZR Simulator/"), game = t.file("game/");
    ASSERT_TRUE(test_write_file(game + "tracks/one/terrain.hf", ""));
    ASSERT_TRUE(test_write_file(game + "series/cup.series", cup_series()));
    ASSERT_TRUE(test_write_file(home + "series/mine.series", cup_series()));
    const std::string standings = "1 2 3 4\n";
    ASSERT_TRUE(test_write_file(home + "series/cup.series_standings", standings));
    path_fail_reads = {"mine.series", "cup.series_standings"};
    vfs_shutdown();
    console_clear();
    ASSERT_EQ(track_scan_catalogue(), 1);
    series_read_all();
    ASSERT_EQ(series_list.count, 1);
    EXPECT_EQ(series_list.items[0].completed, 0);
    for (const char *file : {"series/mine.series", "series/cup.series_standings"})
        EXPECT_EQ(console_lines_holding("Warning: can't read '" + home + file + "' (permission denied); it is not "
                                        "written over"),
                  1)
            << file;
    console_clear();
    EXPECT_EQ(series_write_standings(&series_list.items[0]), 0);
    EXPECT_EQ(console_lines_holding("Warning: couldn't write '@series/cup.series_standings' (it could not be read)"), 1);
    EXPECT_EQ(test_read_file(home + "series/cup.series_standings"), standings);
    EXPECT_EQ(test_temporaries(t.path), std::vector<std::string>{});

    path_fail_reads.clear();
    series_free_all();
    series_read_all();
    ASSERT_EQ(series_list.count, 2);
    for (int i = 0; i < series_list.count; i++)
        if (strcmp(series_list.items[i].file, "@series/cup.series") == 0) {
            EXPECT_EQ(series_list.items[i].completed, 1);
            EXPECT_EQ(series_write_standings(&series_list.items[i]), 1);
        }
    series_free_all();
    track_catalogue_free();
    vfs_shutdown();
}

// A damaged file whose write-back fails for want of space, or is killed at its rename: the file
// stays in place, so the next run reads the player's own lines and standings again (not the
// stock lines, not a series back at its first event); the failure says the file stays in use,
// and a later save keeps its bytes aside only once.
TEST(race_partial_files, AFailedWriteBackKeepsTheDamagedFileInUse) {
    static std::string killed_at;
    for (const damaged_writer &w : damaged_writers()) {
        for (const char *how : {"no space", "killed at the rename"}) {
            SCOPED_TRACE(std::string(w.what) + ", " + how);
            temp_dir t;
            test_isolate_home(t);
            std::string home = t.file("xdg/ZR Simulator/"), game = t.file("game/");
            ASSERT_TRUE(test_write_file(game + "tracks/one/terrain.hf", ""));
            ASSERT_TRUE(test_write_file(game + "series/cup.series", cup_series()));
            // Stock lines that ride no row.
            ASSERT_TRUE(test_write_file(game + "tracks/t/lines_novice", "ct03 6\n0\n0\n0\n0\n0\n0\n"));
            std::string file = home + w.file;
            ASSERT_TRUE(test_write_file(file, w.damaged));
            killed_at = file.substr(file.find_last_of('/') + 1);
            vfs_shutdown();
            w.read();
            console_clear();
            if (strcmp(how, "no space") == 0) {
                path_fail_errno = ENOSPC;
                path_fail_rules = {{killed_at, PATH_STEP_WRITE}};
                w.write();
                path_fail_rules.clear();
                path_fail_errno = EIO;
                EXPECT_EQ(console_lines_holding("Warning: couldn't write '@" + std::string(w.file) +
                                                "' (write failed: no space left); the file that did not read "
                                                "whole stays in use"),
                          1);
            } else {
                pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    path_step_hook = [](int step, const char *name) {
                        if (step == PATH_STEP_RENAME && killed_at == name) _exit(0);
                    };
                    w.write();
                    _exit(3);
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed at the rename";
            }
            EXPECT_EQ(test_read_file(file), w.damaged);
            EXPECT_EQ(test_read_file(file + ".damaged"), w.damaged);
            // The next run, its start sweeping what the killed save left as the game's start does.
            series_free_all();
            track_catalogue_free();
            fixture_free_gates();
            vfs_shutdown();
            path_temporaries_needed_hook = terrain_journal_in_folder;
            vfs_build_index();
            path_temporaries_needed_hook = nullptr;
            w.read();
            console_clear();
            w.write();
            EXPECT_EQ(test_read_file(home + w.file).rfind(w.written_start, 0), 0u);
            EXPECT_EQ(test_read_file(file + ".damaged"), w.damaged);
            EXPECT_FALSE(test_file_exists(file + ".damaged.2"));
            EXPECT_EQ(test_temporaries(home), std::vector<std::string>{});
            series_free_all();
            track_catalogue_free();
            fixture_free_gates();
            track_name = nullptr;
            vfs_shutdown();
        }
    }
}

// A damaged file that can't be kept aside is not written over, and both warnings name the step
// that failed and its cause.
TEST(race_partial_files, AFileThatCantBeKeptAsideNamesTheStep) {
    const damaged_writer w = damaged_writers()[0];
    temp_dir t;
    test_isolate_home(t);
    std::string file = t.file("xdg/ZR Simulator/") + w.file;
    ASSERT_TRUE(test_write_file(t.file("game/tracks/one/terrain.hf"), ""));
    ASSERT_TRUE(test_write_file(file, w.damaged));
    vfs_shutdown();
    w.read();
    console_clear();
    path_fail_errno = EROFS;
    path_fail_rules = {{file.substr(file.find_last_of('/') + 1) + ".damaged", PATH_STEP_LINK}};
    w.write();
    path_fail_rules.clear();
    path_fail_errno = EIO;
    EXPECT_EQ(console_lines_holding("Warning: '" + file + "' did not read whole and could not be set aside (link "
                                    "failed: read-only); it is not written over"),
              1);
    EXPECT_EQ(console_lines_holding("Warning: couldn't write '@" + std::string(w.file) + "' (link failed: read-only)"),
              1);
    EXPECT_EQ(test_read_file(file), w.damaged);
    fixture_free_gates();
    track_name = nullptr;
    vfs_shutdown();
}
