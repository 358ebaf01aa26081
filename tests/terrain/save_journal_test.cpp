// A terrain save that fails or is cut off at any step: after the next load the track's files and
// heights are all the old ones or all the saved ones, never a mix, and the console says why; a
// save cut short is only ever finished, also in a copy of the home folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"
#include "race/objects.h"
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
// Their places in the table of the track's files.
constexpr int PNG = TERRAIN_JOURNAL_FILE_TERRAIN, HF = PNG + 1, TILEMAP = PNG + 4;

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
        terrain_journal_step_hook = nullptr;
        path_temporaries_needed_hook = nullptr;
        path_fail_rules.clear();
        path_fail_step = PATH_STEP_NONE;
        path_fail_errno = EIO;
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
        path_temporaries_needed_hook = terrain_journal_in_folder;   // as the game's start sets it
        vfs_build_index();
        if (env.load("tear") != 1) return -1;
        std::map<std::string, std::string> files = folder_files(home);
        std::vector<float> now = heights();
        if (files == new_files && now == new_heights) return 1;
        if (files == old_files && now == old_heights) return 0;
        return -1;
    }
};

int kill_step = -1, kill_file = -1;

void kill_hook(int step, int file) {
    if (step == kill_step && file == kill_file) _exit(0);
}

// The save in a child process that dies at the step of the file: true when it died there.
bool save_killed_at(terrain_field *f, int step, int file = -1) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        kill_step = step;
        kill_file = file;
        terrain_journal_step_hook = kill_hook;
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
    struct kill {
        int step, file;
    };
    std::vector<kill> steps;
    for (int i = PNG; i <= TILEMAP; i++) steps.push_back({TERRAIN_JOURNAL_STEP_WRITE, i});
    steps.push_back({TERRAIN_JOURNAL_STEP_JOURNAL, -1});
    for (int i = PNG; i <= TILEMAP; i++) steps.push_back({TERRAIN_JOURNAL_STEP_RENAME, i});
    steps.push_back({TERRAIN_JOURNAL_STEP_CLEAN, -1});
    for (const kill &k : steps) {
        restore();
        std::string at = std::to_string(k.step) + "/" + std::to_string(k.file);
        ASSERT_TRUE(save_killed_at(env.f.get(), k.step, k.file)) << at;
        int saved = k.step > TERRAIN_JOURNAL_STEP_JOURNAL;
        if (saved) {
            EXPECT_TRUE(test_file_exists(home + "/terrain.journal")) << at;
        }
        console_clear();
        EXPECT_EQ(next_load(), saved) << "killed before step " << at;
        int renamed = k.step == TERRAIN_JOURNAL_STEP_RENAME;
        EXPECT_EQ(test_console_count("Finished the save of '@tracks/tear' that was cut short"), renamed) << at;
        // Killed after the last rename: the save was whole, and is not said to be cut short.
        EXPECT_EQ(test_console_count("The last save of '@tracks/tear' was whole (its 5 files checked by name, size "
                                     "and checksum); its journal is removed now"),
                  k.step == TERRAIN_JOURNAL_STEP_CLEAN) << at;
    }
}

// A write, flush, journal or rename that fails: the console names the file, the step and the
// system's cause; a failure before the journal leaves the old files, one after it is finished
// by the next load.
TEST_F(torn_save, FailedStepsSayWhyAndLeaveNoMix) {
    struct failure {
        int step, file;    // where the writer's hook is set
        int kind;          // PATH_STEP_*
        int err;
        const char *said;  // on the console
        int saved;         // what the next load finds: 0 old, 1 saved
    };
    const failure cases[] = {
        {TERRAIN_JOURNAL_STEP_WRITE, PNG, PATH_STEP_OPEN, EACCES,
         "Can't write 'terrain.png' (create failed: permission denied)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, PNG + 2, PATH_STEP_WRITE, ENOSPC,
         "Can't write 'shading.ppm' (write failed: no space left)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, HF, PATH_STEP_SYNC, EIO,
         "Can't write 'terrain.hf' (flush failed: input/output error)", 0},
        {TERRAIN_JOURNAL_STEP_JOURNAL, -1, PATH_STEP_RENAME, EROFS,
         "Can't write 'terrain.journal' (rename failed: read-only)", 0},
        {TERRAIN_JOURNAL_STEP_RENAME, HF, PATH_STEP_RENAME, EIO,
         "Can't replace 'terrain.hf' (rename failed: input/output error); the save is finished when the track is next "
         "loaded or saved", 1},
        {TERRAIN_JOURNAL_STEP_RENAME, TILEMAP, PATH_STEP_RENAME, EROFS,
         "Can't replace 'tilemap' (rename failed: read-only); the save is finished when the track is next loaded or "
         "saved", 1},
    };
    static int hook_step, hook_file, hook_kind;
    for (const failure &c : cases) {
        restore();
        hook_step = c.step;
        hook_file = c.file;
        hook_kind = c.kind;
        path_fail_errno = c.err;
        terrain_journal_step_hook = [](int step, int file) {
            if (step == hook_step && file == hook_file) path_fail_step = hook_kind;
        };
        EXPECT_EQ(terrain_save(env.f.get()), 0) << c.said;
        terrain_journal_step_hook = nullptr;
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

    // A write of each file that fails (zr-drive's --fail-write): every file alike.
    for (int i = 0; i < 5; i++) {
        restore();
        path_fail_rules = {{save_order[i], PATH_STEP_WRITE}};
        EXPECT_EQ(terrain_save(env.f.get()), 0) << i;
        path_fail_rules.clear();
        EXPECT_TRUE(test_console_has((std::string("Can't write '") + save_order[i] + "' (write failed: ").c_str())) << i;
        EXPECT_EQ(next_load(), 0) << i;
    }
    // A rename of each that fails, every time it is tried (--fail-write NAME:rename): the load
    // refuses the mix the folder holds until the rename goes through.
    for (int i = 0; i < 5; i++) {
        restore();
        path_fail_rules = {{save_order[i], PATH_STEP_RENAME}};
        EXPECT_EQ(terrain_save(env.f.get()), 0) << i;
        EXPECT_TRUE(test_console_has((std::string("Can't replace '") + save_order[i] + "' (rename failed: ").c_str()))
            << i;
        console_clear();
        EXPECT_EQ(env.load("tear"), 0) << i;
        EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished")) << i;
        path_fail_rules.clear();
        EXPECT_EQ(next_load(), 1) << i;
    }
}

// A folder that can't be flushed to the disk after the renames: no success is reported, and
// the journal stays for the next load to check.
TEST_F(torn_save, AFolderNotFlushedIsReported) {
    terrain_journal_step_hook = [](int step, int) {
        if (step == TERRAIN_JOURNAL_STEP_CLEAN) path_fail_step = PATH_STEP_SYNC;
    };
    EXPECT_EQ(terrain_save(env.f.get()), 0);
    terrain_journal_step_hook = nullptr;
    EXPECT_TRUE(test_console_has("Warning: the folder of '@tracks/tear' was not flushed to the disk after the save "
                                 "(flush failed: input/output error); its journal is kept for the next load to check"));
    EXPECT_TRUE(test_file_exists(home + "/terrain.journal"));
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("The last save of '@tracks/tear' was whole"));
}

// A full disk (the child's files may not grow past the picture's size): the shading does not fit, the
// console says so with the system's cause, and the old files stay whole.
TEST_F(torn_save, FullDiskNamesTheCause) {
    terrain_field *f = env.f.get();
    long limit = (long)new_files["terrain.png"].size() + 100;
    ASSERT_LT(limit, (long)new_files["shading.ppm"].size());
    EXPECT_TRUE(test_in_child_with_file_limit(limit, [f] {
        console_clear();
        return terrain_save(f) == 0 && test_console_has("Can't write 'shading.ppm' (write failed: file too large)") &&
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

// A save cut off between its first and second rename, the home folder then copied with
// "cp -r" (as a backup restore or a move to another disk does: every file gets a new file
// number) and the track loaded from the copy: the save is finished there, never undone.
TEST_F(torn_save, ACopiedHomeFinishesTheSave) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::string xdg = env.t.file("xdg"), copy = env.t.file("xdg-copy");
    std::string out;
    ASSERT_EQ(test_run({"cp", "-r", xdg, copy}, {}, &out), 0) << out;
    std::filesystem::remove_all(xdg);
    std::filesystem::rename(copy, xdg);
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("Finished the save of '@tracks/tear' that was cut short (4 of its 5 files put in "
                                 "place now, each checked by name, size and checksum)"));
    EXPECT_EQ(test_console_count("disagree"), 0);
}

// The start-up sweep leaves the temporaries of a folder holding a save's journal, for the load to
// finish the save from them; a player's file that merely ends in ".journal" keeps none.
TEST_F(torn_save, TheSweepLeavesOnlyWhatAJournalNeeds) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    std::string notes = env.t.file("xdg/ZR Simulator/tracks/notes/");
    ASSERT_TRUE(test_write_file(notes + "notes.journal", "my own notes\n"));
    ASSERT_TRUE(test_write_file(notes + ".lines_novice.2147483647-0.zr-tmp", "a dead save's"));
    std::vector<std::string> pending = test_temporaries(home);
    ASSERT_EQ(pending.size(), 5u);
    vfs_shutdown();
    path_temporaries_needed_hook = terrain_journal_in_folder;
    vfs_build_index();
    EXPECT_EQ(test_temporaries(notes), std::vector<std::string>{});
    EXPECT_EQ(test_read_file(notes + "notes.journal"), "my own notes\n");
    EXPECT_EQ(test_temporaries(home).size(), 5u);
    EXPECT_EQ(next_load(), 1);
}

// Journals the load cannot finish: a temporary gone (or not whole) before its rename keeps the
// journal and every file, and the track is refused until it is mended, never read as a mix; a
// journal no save wrote is set aside, each beside the one set aside before.
TEST_F(torn_save, JournalsThatCannotBeFinishedAreKept) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    std::string journal = test_read_file(home + "/terrain.journal");
    terrain_journal j;
    int bad = -1;
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    ASSERT_EQ(j.count, 5);
    EXPECT_STREQ(j.entries[1].name, "terrain.hf");
    std::string hf = home + "/" + j.entries[1].temporary, hf_bytes = test_read_file(hf);
    struct damage {
        const char *what;
        std::function<void()> make;
        const char *said;
    } damages[] = {
        {"gone", [&] { std::filesystem::remove(hf); }, "'terrain.hf' is not the file it saved (checked by name, size "
                                                        "and checksum) and its new bytes ('"},
        {"changed", [&] { test_write_file(hf, std::string(hf_bytes.size(), 'x')); },
         "its new 'terrain.hf' ('"},
    };
    for (const damage &d : damages) {
        d.make();
        std::map<std::string, std::string> kept = folder_files(home);
        console_clear();
        EXPECT_EQ(next_load(), -1) << d.what;
        EXPECT_TRUE(test_console_has(d.said)) << d.what;
        EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished")) << d.what;
        EXPECT_EQ(folder_files(home), kept) << d.what;
        test_write_file(hf, hf_bytes);
    }
    console_clear();
    EXPECT_EQ(next_load(), 1);

    // The player's way out: the journal removed, the files are taken as they are.
    restore();
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    journal = test_read_file(home + "/terrain.journal");
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    std::filesystem::remove(home + "/" + j.entries[1].temporary);
    EXPECT_EQ(env.load("tear"), 0);
    std::filesystem::remove(home + "/" + TERRAIN_JOURNAL_NAME);
    EXPECT_EQ(env.load("tear"), 1);

    restore();
    const std::string damaged = std::string(TERRAIN_JOURNAL_HEADER) + "\nterrain.hf ../x 40 00000009\nend\n";
    for (int k = 1; k <= 2; k++) {
        ASSERT_TRUE(test_write_file(home + "/terrain.journal", damaged));
        ASSERT_EQ(env.load("tear"), 1);
        EXPECT_TRUE(test_console_has("Warning: '")) << k;
        EXPECT_TRUE(test_console_has(k == 1 ? "terrain.journal' (bad line 2) set aside as 'terrain.journal.damaged'; the "
                                              "track's files are left as they are"
                                            : "set aside as 'terrain.journal.damaged.2'"))
            << k;
    }
    std::map<std::string, std::string> files = folder_files(home);
    EXPECT_EQ(files["terrain.journal.damaged"], damaged);
    EXPECT_EQ(files["terrain.journal.damaged.2"], damaged);
    files.erase("terrain.journal.damaged");
    files.erase("terrain.journal.damaged.2");
    EXPECT_EQ(files, old_files);
    EXPECT_EQ(heights(), old_heights);
}

// A recovery whose rename fails never loads or saves a mix: the load refuses the track, and a
// Save of the field in memory writes nothing over the journal it cannot finish; the next load
// that can finishes the save.
TEST_F(torn_save, AStuckRecoveryNeverLoadsOrSavesAMix) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::map<std::string, std::string> torn = folder_files(home);
    path_fail_rules = {{"terrain.hf", PATH_STEP_RENAME}};
    EXPECT_EQ(terrain_save(env.f.get()), 0);
    EXPECT_TRUE(test_console_has("Terrain not saved: the last save of '@tracks/tear' can't be finished"));
    EXPECT_EQ(folder_files(home), torn);
    // A file of the track written on its own waits for that save too, and says so.
    console_clear();
    EXPECT_EQ(track_write_statues(), 0);
    EXPECT_TRUE(test_console_has("Can't open 'statues' (an earlier save is unfinished)"));
    EXPECT_EQ(folder_files(home), torn);
    path_fail_rules.clear();

    // The recovery's first rename fails once (as an input/output error does).
    path_fail_step = PATH_STEP_RENAME;
    console_clear();
    EXPECT_EQ(env.load("tear"), 0);
    EXPECT_TRUE(test_console_has("can't replace 'terrain.hf' (rename failed: input/output error)"));
    EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished"));
    EXPECT_EQ(test_console_count("disagree"), 0);
    EXPECT_EQ(terrain_save(env.f.get()), 0);   // nothing loaded: nothing to save
    EXPECT_EQ(folder_files(home), torn);
    console_clear();
    EXPECT_EQ(next_load(), 1);
}

// A journal of the earlier form (the terrain's files by size and file number) is still
// finished: the file number, which a copy changes, is not looked at.
TEST_F(torn_save, AJournalOfTheEarlierFormIsFinished) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::string journal = test_read_file(home + "/terrain.journal");
    terrain_journal j;
    int bad = -1;
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    std::string earlier = std::string(TERRAIN_JOURNAL_EARLIER_HEADER) + "\n";
    for (int i = 0; i < j.count; i++)
        earlier += std::string(j.entries[i].name) + " " + j.entries[i].temporary + " " +
                   std::to_string(j.entries[i].size) + " 12345\n";
    ASSERT_TRUE(test_write_file(home + "/terrain.journal", earlier + "end\n"));
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("(4 of its 5 files put in place now, each checked by name and size)"));
}

// The reader takes only what a save writes: known names once each, temporaries of their own
// file in the same folder, a bounded count, the end line last; the earlier form only for the
// terrain's files.
TEST(terrain_journal, ReaderIsStrict) {
    const std::string head = std::string(TERRAIN_JOURNAL_HEADER) + "\n";
    const std::string earlier = std::string(TERRAIN_JOURNAL_EARLIER_HEADER) + "\n";
    const std::string png = "terrain.png .terrain.png.12-0.zr-tmp 100 0000abcd\n";
    struct {
        std::string text;
        int bad_line;   // 0: read
    } cases[] = {
        {head + png + "end\n", 0},
        {head + png + "statues .statues.12-1.zr-tmp 0 ffffffff\n" + "end\n", 0},
        {earlier + "terrain.hf .terrain.hf.12-1.zr-tmp 0 18446744073709551615\nend\n", 0},
        {head + "end\n", 2},                                               // nothing to do
        {"zr track save 3\n" + png + "end\n", 1},
        {head + png + "end", 3},                                           // cut before its end
        {head + png, 3},
        {head + png + "end\nmore\n", 3},
        {head + png + png + "end\n", 3},                                   // a file twice
        {head + "lighting .lighting.12-0.zr-tmp 5 00000007\nend\n", 2},     // not a track file the Save writes
        {earlier + "statues .statues.12-0.zr-tmp 5 7\nend\n", 2},          // not in the earlier form
        {earlier + png + "end\n", 2},                                      // a checksum in the earlier form
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 7\nend\n", 2},      // a file number in the present one
        {head + "terrain.png .terrain.hf.12-0.zr-tmp 5 0000abcd\nend\n", 2},      // another file's temporary
        {head + "terrain.png ../.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png sub/.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png /.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png..12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp -5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 99999999999999 0000abcd\nend\n", 2},   // over the size bound
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 0000ABCD\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 00000abcd\nend\n", 2},
        {earlier + "terrain.png .terrain.png.12-0.zr-tmp 5 18446744073709551616\nend\n", 2},
        {earlier + "terrain.png .terrain.png.12-0.zr-tmp 5 0\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 05 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp  5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 0000abcd \nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5\nend\n", 2},
        {head + std::string("terrain.png .terrain.png.12-0.zr-tmp 5 0000abcd\0\n", 49) + "end\n", 1},
        {head + std::string(5000, 'x') + "\nend\n", 1},
    };
    for (const auto &c : cases) {
        terrain_journal j;
        int bad = -1;
        int read = terrain_journal_parse(c.text.data(), c.text.size(), &j, &bad);
        EXPECT_EQ(read, c.bad_line == 0) << c.text;
        EXPECT_EQ(bad, c.bad_line) << c.text;
        if (read && !j.earlier_form) {
            EXPECT_EQ(terrain_journal_text(&j), c.text);
        }
    }
    // Every file of the track once: as many as a Save writes, and no more.
    std::string many = head;
    for (const char *name : terrain_journal_files) many += std::string(name) + " ." + name + ".1-1.zr-tmp 1 00000002\n";
    terrain_journal j;
    int bad = -1;
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 1);
    EXPECT_EQ(j.count, TERRAIN_JOURNAL_FILES_MAX);
    many += "decals .decals.1-2.zr-tmp 1 00000002\n";
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 0);
    EXPECT_EQ(bad, TERRAIN_JOURNAL_FILES_MAX + 2);
}
