// A terrain save that fails or is cut off at any step: after the next load the track's files and
// heights are all the old ones or all the saved ones, never a mix, and the console says why.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"
#include "race/track.h"
#include "terrain/journal.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// Every file of a folder by name ("" for a folder inside it).
std::map<std::string, std::string> folder_files(const std::string &path) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(path, ec))
        out[entry.path().filename()] = entry.is_regular_file() ? test_read_file(entry.path()) : "";
    return out;
}

const char *const save_order[] = {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap"};

// A track saved once into the home folder (heights -5 to 20 over the field), the edit a player
// makes on it (a peak of 30 ft at (7, 9), which widens the range, and a tile painted), and what
// the folder and the heights are before and after a save of that edit.
struct torn_save : ::testing::Test {
    terrain_env env;
    std::string home;
    std::map<std::string, std::string> old_files, new_files;
    std::vector<float> old_heights, new_heights;

    void SetUp() override {
        track_files files = fixture_track();
        files["terrain.hf"] = fixture_heights(6, "2.0 -5 20", [](int x, int z) { return (unsigned)((x * 509 + z * 257) % 65536); });
        write_track(env.t, "tear", files);
        track_name = "tracks/tear";
        home = env.t.file("xdg/ZR Simulator/tracks/tear");
        ASSERT_EQ(env.load("tear"), 1);
        ASSERT_EQ(terrain_save(env.f.get()), 1);
        old_files = folder_files(home);
        ASSERT_EQ(old_files.size(), 5u);
        ASSERT_EQ(env.load("tear"), 1);
        old_heights = heights();
        edit();
        ASSERT_EQ(terrain_save(env.f.get()), 1);
        new_files = folder_files(home);
        ASSERT_EQ(env.load("tear"), 1);
        new_heights = heights();
        ASSERT_NE(new_files, old_files);
        restore();
    }
    void TearDown() override {
        terrain_save_step_hook = nullptr;
        terrain_save_fail_at = -1;
        path_fail_step = PATH_STEP_NONE;
        track_name = nullptr;
    }
    std::vector<float> heights() { return std::vector<float>(env.f->heights, env.f->heights + (size_t)env.f->n * env.f->n); }
    void edit() {
        terrain_set_height(env.f.get(), 7, 9, 30.0f);
        env.f->tile_map[0] = 2;
    }
    // The home folder as the first save left it, loaded and edited again.
    void restore() {
        std::filesystem::remove_all(home);
        for (const auto &[name, bytes] : old_files) ASSERT_TRUE(test_write_file(home + "/" + name, bytes));
        ASSERT_EQ(env.load("tear"), 1);
        edit();
        console_clear();
    }
    // The next start of the game: the index built afresh (removing what dead saves left), the
    // track loaded. 1 when the files and heights are all the saved ones, 0 when all the old
    // ones; -1 for anything else.
    int next_load() {
        vfs_shutdown();
        vfs_build_index();
        if (env.load("tear") != 1) return -1;
        std::map<std::string, std::string> files = folder_files(home);
        std::vector<float> now = heights();
        if (files == new_files && now == new_heights) return 1;
        if (files == old_files && now == old_heights) return 0;
        return -1;
    }
};

int kill_at = -1;

void kill_hook(int step) {
    if (step == kill_at) _exit(0);
}

// The save in a child process that dies at the step: true when it died there.
bool save_killed_at(terrain_field *f, int step) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        kill_at = step;
        terrain_save_step_hook = kill_hook;
        terrain_save(f);
        _exit(3);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The game killed before, between and after the renames: the next load finds the old track
// whole until the journal is in place, and finishes the save from then on.
TEST_F(torn_save, KilledAtEveryStepLoadsTheOldTrackOrTheSavedOne) {
    std::vector<int> steps;
    for (int i = 0; i < 5; i++) steps.push_back(TERRAIN_SAVE_STEP_WRITE + i);
    steps.push_back(TERRAIN_SAVE_STEP_JOURNAL);
    for (int i = 0; i < 5; i++) steps.push_back(TERRAIN_SAVE_STEP_RENAME + i);
    steps.push_back(TERRAIN_SAVE_STEP_CLEAN);
    for (int step : steps) {
        restore();
        ASSERT_TRUE(save_killed_at(env.f.get(), step)) << step;
        int saved = step > TERRAIN_SAVE_STEP_JOURNAL;
        if (saved) {
            EXPECT_TRUE(test_file_exists(home + "/terrain.journal")) << step;
        }
        console_clear();
        EXPECT_EQ(next_load(), saved) << "killed before step " << step;
        EXPECT_EQ(test_console_count("Finished the save of '@tracks/tear' that was cut short"), saved) << step;
        // The point never touched: it keeps one of its two heights.
        float untouched = env.height(100, 100);
        EXPECT_TRUE(untouched == old_heights[100 + 129 * 100] || untouched == new_heights[100 + 129 * 100]);
    }
}

// A write, flush, journal or rename that fails: the console names the step, the file and the
// system's cause; a failure before the journal leaves the old files, one after it is finished
// by the next load.
TEST_F(torn_save, FailedStepsSayWhyAndLeaveNoMix) {
    struct failure {
        int step;          // where the writer's hook is set
        int kind;          // PATH_STEP_*
        int err;
        const char *said;  // on the console
        int saved;         // what the next load finds: 0 old, 1 saved
    };
    const failure cases[] = {
        {TERRAIN_SAVE_STEP_WRITE + 0, PATH_STEP_OPEN, EACCES, "Can't write 'terrain.png' (permission denied)", 0},
        {TERRAIN_SAVE_STEP_WRITE + 2, PATH_STEP_WRITE, ENOSPC, "Can't write 'shading.ppm' (no space left)", 0},
        {TERRAIN_SAVE_STEP_WRITE + 1, PATH_STEP_SYNC, EIO, "Can't write 'terrain.hf' (input/output error)", 0},
        {TERRAIN_SAVE_STEP_JOURNAL, PATH_STEP_RENAME, EROFS, "Can't write 'terrain.journal' (read-only)", 0},
        {TERRAIN_SAVE_STEP_RENAME + 1, PATH_STEP_RENAME, EIO,
         "Can't replace 'terrain.hf' (input/output error); the next load finishes the save", 1},
        {TERRAIN_SAVE_STEP_RENAME + 4, PATH_STEP_RENAME, EROFS,
         "Can't replace 'tilemap' (read-only); the next load finishes the save", 1},
    };
    static int hook_step, hook_kind;
    for (const failure &c : cases) {
        restore();
        hook_step = c.step;
        hook_kind = c.kind;
        path_fail_errno = c.err;
        terrain_save_step_hook = [](int step) {
            if (step == hook_step) path_fail_step = hook_kind;
        };
        EXPECT_EQ(terrain_save(env.f.get()), 0) << c.said;
        terrain_save_step_hook = nullptr;
        EXPECT_TRUE(test_console_has(c.said)) << c.said;
        EXPECT_STREQ(path_last_error(), path_error_reason(c.err)) << c.said;
        if (!c.saved) {
            EXPECT_EQ(folder_files(home), old_files) << c.said;   // no temporary, no journal
        }
        console_clear();
        EXPECT_EQ(next_load(), c.saved) << c.said;
        EXPECT_EQ(test_console_count("Finished the save of '@tracks/tear' that was cut short"), c.saved) << c.said;
    }
    path_fail_errno = EIO;

    // The file-by-file hook of the writes: every file alike.
    for (int i = 0; i < 5; i++) {
        restore();
        terrain_save_fail_at = i;
        EXPECT_EQ(terrain_save(env.f.get()), 0) << i;
        EXPECT_TRUE(test_console_has((std::string("Can't write '") + save_order[i] + "'").c_str())) << i;
        EXPECT_EQ(next_load(), 0) << i;
    }
}

// A full disk (the child's files may not grow past the picture's size): the shading does not fit, the
// console says so with the system's cause, and the old files stay whole.
TEST_F(torn_save, FullDiskNamesTheCause) {
    terrain_field *f = env.f.get();
    long limit = (long)new_files["terrain.png"].size() + 100;
    ASSERT_LT(limit, (long)new_files["shading.ppm"].size());
    EXPECT_TRUE(test_in_child_with_file_limit(limit, [f] {
        console_clear();
        return terrain_save(f) == 0 && test_console_has("Can't write 'shading.ppm' (file too large)") &&
               strcmp(path_last_error(), "file too large") == 0;
    }));
    EXPECT_EQ(next_load(), 0);
}

// The picture and "terrain.hf" from two different saves: the load says they disagree. A picture
// saved before pictures named their range, or with the same range, loads without a word.
TEST_F(torn_save, PictureAndRangeThatDisagreeAreReported) {
    ASSERT_NE(new_files["terrain.hf"], old_files["terrain.hf"]);
    test_write_file(home + "/terrain.png", new_files["terrain.png"]);
    ASSERT_EQ(env.load("tear"), 1);
    std::string old_range = old_files["terrain.hf"].substr(old_files["terrain.hf"].find(" -5"));
    old_range = old_range.substr(1, old_range.size() - 2);   // "-5.000000 <highest>"
    std::string said = "Warning: 'terrain.png' of '@tracks/tear' was saved for heights -5.000000 to 30.000000, but "
                       "'terrain.hf' gives " + old_range.replace(old_range.find(' '), 1, " to ") +
                       ": the picture and the range disagree";
    EXPECT_TRUE(test_console_has(said.c_str())) << said;

    console_clear();
    test_write_file(home + "/terrain.png", old_files["terrain.png"]);
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_EQ(test_console_count("disagree"), 0);

    // The same samples without the range: taken as they are.
    uint16_t *samples = nullptr;
    int w = 0, h = 0;
    char range[64] = "x";
    ASSERT_EQ(image_read_png_grey((home + "/terrain.png").c_str(), &samples, &w, &h, TERRAIN_PNG_RANGE_KEY, range,
                                  sizeof range), 1);
    EXPECT_EQ(std::string(range) + "\n", old_files["terrain.hf"].substr(old_files["terrain.hf"].find(" -5") + 1));
    ASSERT_EQ(image_write_png_grey((home + "/terrain.png").c_str(), samples, w, h), 1);
    mem_free(samples);
    console_clear();
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_EQ(test_console_count("Warning"), 0);
    EXPECT_EQ(heights(), old_heights);
}

// Journals the load cannot follow: a temporary missing before any rename undoes the save; a
// damaged journal is set aside. Either way the old files stay and the console says so.
TEST_F(torn_save, JournalsThatCannotBeFinishedAreUndone) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_SAVE_STEP_RENAME + 0));
    std::string journal = test_read_file(home + "/terrain.journal");
    terrain_journal j;
    int bad = -1;
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    ASSERT_EQ(j.count, 5);
    EXPECT_STREQ(j.entries[1].name, "terrain.hf");
    std::filesystem::remove(home + "/" + j.entries[1].temporary);
    console_clear();
    EXPECT_EQ(next_load(), 0);
    EXPECT_TRUE(test_console_has("Warning: undid the save of '@tracks/tear' that was cut short ('terrain.hf' of it "
                                 "missing or incomplete); the track is as before it"));

    restore();
    const std::string damaged = "zr terrain save 1\nterrain.hf ../x 40 9\nend\n";
    ASSERT_TRUE(test_write_file(home + "/terrain.journal", damaged));
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_TRUE(test_console_has("Warning: bad line 2 in '"));
    std::map<std::string, std::string> files = folder_files(home);
    EXPECT_EQ(files["terrain.journal.damaged"], damaged);
    files.erase("terrain.journal.damaged");
    EXPECT_EQ(files, old_files);
    EXPECT_EQ(heights(), old_heights);
}

// The reader takes only what a save writes: known names once each, temporaries of their own
// file in the same folder, a bounded count, the end line last.
TEST(terrain_journal, ReaderIsStrict) {
    const std::string head = std::string(TERRAIN_JOURNAL_HEADER) + "\n";
    const std::string png = "terrain.png .terrain.png.12-0.zr-tmp 100 7\n";
    struct {
        std::string text;
        int bad_line;   // 0: read
    } cases[] = {
        {head + png + "end\n", 0},
        {head + png + "terrain.hf .terrain.hf.12-1.zr-tmp 0 18446744073709551615\n" + "end\n", 0},
        {head + "end\n", 2},                                               // nothing to do
        {"zr terrain save 2\n" + png + "end\n", 1},
        {head + png + "end", 3},                                           // cut before its end
        {head + png, 3},
        {head + png + "end\nmore\n", 3},
        {head + png + png + "end\n", 3},                                   // a file twice
        {head + "statues .statues.12-0.zr-tmp 5 7\nend\n", 2},             // not a terrain file
        {head + "terrain.png .terrain.hf.12-0.zr-tmp 5 7\nend\n", 2},      // another file's temporary
        {head + "terrain.png ../.terrain.png.12-0.zr-tmp 5 7\nend\n", 2},
        {head + "terrain.png sub/.terrain.png.12-0.zr-tmp 5 7\nend\n", 2},
        {head + "terrain.png /.terrain.png.12-0.zr-tmp 5 7\nend\n", 2},
        {head + "terrain.png .terrain.png..12-0.zr-tmp 5 7\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp -5 7\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 99999999999999 7\nend\n", 2},   // over the size bound
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 18446744073709551616\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 0\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 05 7\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp  5 7\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 7 \nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5\nend\n", 2},
        {head + std::string("terrain.png .terrain.png.12-0.zr-tmp 5 7\0\n", 42) + "end\n", 1},
        {head + std::string(5000, 'x') + "\nend\n", 1},
    };
    for (const auto &c : cases) {
        terrain_journal j;
        int bad = -1;
        int read = terrain_journal_parse(c.text.data(), c.text.size(), &j, &bad);
        EXPECT_EQ(read, c.bad_line == 0) << c.text;
        EXPECT_EQ(bad, c.bad_line) << c.text;
        if (read) {
            EXPECT_EQ(terrain_journal_text(&j), c.text);
        }
    }
    // Seven entries: more than a save writes.
    std::string many = head;
    for (const char *name : {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"})
        many += std::string(name) + " ." + name + ".1-1.zr-tmp 1 2\n";
    terrain_journal j;
    int bad = -1;
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 1);
    EXPECT_EQ(j.count, 6);
    many += "decals .decals.1-2.zr-tmp 1 2\n";
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 0);
    EXPECT_EQ(bad, 8);
}
